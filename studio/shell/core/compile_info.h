#pragma once
// A build message: one row of the build output pane that stands for something the compiler
// reported. The pane owns its messages; the pane's list box reads the text, the image and the
// prefix of each row's message.
//
// Warnings and errors know where they came from (file, action, result page and line) and can
// take the user there. Going there needs the studio's windows, which live above this library:
// the shell installs the way there (SetWarningNavigation); without it a message goes nowhere.

#include <functional>
#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"

class CActionItem;
class CDocument;

// Kinds of build messages (one bit each).
constexpr int kCompileInfoInformation = 1;
constexpr int kCompileInfoWarning = 2;
constexpr int kCompileInfoError = 4;
constexpr int kCompileInfoSummary = 8;

// Row images: bitmap resources, or 1 (no picture but its room kept) and 0 (neither).
constexpr int kCompileImageSummary = 0;
constexpr int kCompileImageContinuation = 1;
constexpr int kCompileImageWarning = 900;
constexpr int kCompileImageError = 903;
constexpr int kCompileImageInformation = 904;

// Where in an action a warning points: its own editor or one of its result pages.
constexpr int kCompileOutputAction = 0;
constexpr int kCompileOutputResults = 3;
constexpr int kCompileOutputNoResults = 4;
constexpr int kCompileOutputError = 5;

class CCompileInfo : public CObject {
    DECLARE_DYNAMIC(CCompileInfo)
public:
    CCompileInfo() = default;
    ~CCompileInfo() override = default;

    // Takes the user to the message's source; a plain message has none.
    virtual void GoToSource() {}

    CString m_strText;  // the row's text, without the prefix
    // Bitmap resource of the row's picture: 904 information, 900 warning, 903 error; 1 no
    // picture but its room kept (a continuation), 0 neither (a summary line).
    int m_nImage = kCompileImageContinuation;
    int m_nKind = kCompileInfoInformation;
    CString m_strPrefix;  // "INFO: ", "WARNING: " or "ERROR: " as the line had it
};

// A line of the closing summary.
class CSummaryInfo : public CCompileInfo {
    DECLARE_DYNAMIC(CSummaryInfo)
public:
    CSummaryInfo() {
        m_nImage = kCompileImageSummary;
        m_nKind = kCompileInfoSummary;
    }
};

class CWarningInfo : public CCompileInfo {
    DECLARE_DYNAMIC(CWarningInfo)
public:
    CWarningInfo() { m_nKind = kCompileInfoWarning; }

    // Opens the message's file (nothing without one) and shows its action there.
    void GoToSource() override;
    // The continuation the pane attaches to a row: same class and place, no text, no prefix.
    virtual std::unique_ptr<CWarningInfo> Duplicate() const;

    CString GetFilePath() const { return m_strFilePath; }
    CString GetLocation() const { return m_strLocation; }
    CString GetLocationPart() const { return m_strMethodPart; }
    CString GetClassPart() const { return m_strClassPart; }

    // A class file's location reads "class.method.action": the class part takes what precedes
    // the first full stop; with a second one the method part takes what lies between and the
    // location keeps the rest. With a single full stop the location stays whole.
    void SplitLocation();
    // The first item of the list whose name (nameOf) is the location, case counting; null when
    // none or without a list.
    CActionItem* FindActionItem(const CPtrList* pItems,
                                const std::function<CString(CActionItem*)>& nameOf) const;
    // Shows the action in an open document of the message's file: selects the method of a class
    // file, opens the action's editor or result page and goes to the line. Needs the studio's
    // windows (defined with the shell).
    void ShowInDocument(CDocument* pDocument);

    CString m_strFilePath;    // the application or class file
    CString m_strLocation;    // the action's name, once split the action part alone
    CString m_strMethodPart;  // a class file's method
    CString m_strClassPart;
    int m_nOutputKind = kCompileOutputAction;
    int m_nLine = 0;  // line of the result page, counting from 1; 0 for none
    // A class file's location is split once: splitting again would take an action name that
    // holds full stops for class and method.
    BOOL m_bLocationSplit = FALSE;

protected:
    void CopyPlaceTo(CWarningInfo& other) const;
};

class CErrorInfo : public CWarningInfo {
    DECLARE_DYNAMIC(CErrorInfo)
public:
    CErrorInfo() { m_nKind = kCompileInfoError; }

    std::unique_ptr<CWarningInfo> Duplicate() const override;
};

// How a warning with a file reaches its source; the shell sets it, empty means nowhere.
using WarningNavigation = std::function<void(CWarningInfo&)>;
void SetWarningNavigation(WarningNavigation navigation);
