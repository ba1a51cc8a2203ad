#pragma once
// A build message: one row of the build output pane that stands for something the compiler
// reported. The pane owns its messages; the pane's list box reads the text, the image and the
// prefix of each row's message.

#include "platform/afx/afx_string.h"
#include "platform/afx/afx_object.h"

// Kinds of build messages (one bit each).
constexpr int kCompileInfoInformation = 1;
constexpr int kCompileInfoWarning = 2;
constexpr int kCompileInfoError = 4;
constexpr int kCompileInfoSummary = 8;

class CCompileInfo : public CObject {
public:
    CCompileInfo() = default;
    ~CCompileInfo() override = default;

    // Takes the user to the message's source; a plain message has none.
    virtual void GoToSource() {}

    CString m_strText;    // the row's text, without the prefix
    // Bitmap resource of the row's picture: 904 information, 900 warning, 903 error; 1 no
    // picture but its room kept (a continuation), 0 neither (a summary line).
    int m_nImage = 1;
    int m_nKind = kCompileInfoInformation;
    CString m_strPrefix;  // "INFO: ", "WARNING: " or "ERROR: " as the line had it
};
