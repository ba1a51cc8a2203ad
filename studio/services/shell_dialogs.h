#pragma once
// The dialogs the studio's windows ask for of the dialog libraries above them. Those libraries
// cannot be called from below, so each one fills its entries at start-up (and tests fill them
// with their own). An entry left empty means the dialog is not there: a command that needs it is
// disabled or does nothing, as each caller says.
//
// GUI thread only.

#include <functional>
#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"

class CDSPref;
class CFrameWnd;
class CObject;
class CWnd;
class TBuildConfig;

namespace corvane::controls {
class ICustomColumnTextDialog;
class IMetaTagDialog;
}  // namespace corvane::controls

namespace corvane::shell {

class CAboutBoxFilter;
class CSearchDialog;
struct TipOfDayRequest;
struct TipOfDayResult;

// The fields of the site properties dialog.
struct SitePropertiesFields {
    CString name;
    CString address;
    CString userName;
    CString password;
    BOOL savePassword = FALSE;
    CString directory;
    BOOL passive = FALSE;
};

// The dialogs behind the HTML tools that build their markup.
enum class HtmlToolDialog { kMixFrameSet, kFrameSet, kFontColor, kHeading };

struct ShellDialogs {
    // Runs the tip dialog modally; FALSE when it could not be shown.
    std::function<BOOL(const TipOfDayRequest&, TipOfDayResult*)> showTipOfDay;
    // The About box's key filter, armed by a double-click inside the rectangle (the box's client
    // coordinates); none when empty.
    std::function<std::unique_ptr<CAboutBoxFilter>(const CRect& armingRect)> createAboutBoxFilter;
    // Opens the studio's local help at a topic (a string id).
    std::function<void(UINT topicId)> showHelpTopic;
    std::function<CSearchDialog*(CFrameWnd* parent)> createFindDialog;
    std::function<CSearchDialog*(CFrameWnd* parent)> createReplaceDialog;
    // The data-source chooser, starting from the current definition when it names a data source,
    // else from the fallback (may be null); TRUE with the current definition replaced by the
    // user's choice when the user confirms. Mode 0 chooses a data source only, any other mode
    // its deployment settings too.
    std::function<BOOL(const CDSPref* fallback, CDSPref* current, int mode)> chooseDataSource;
    // A new "Custom Column Entry" dialog for the grids and lists.
    std::function<std::unique_ptr<corvane::controls::ICustomColumnTextDialog>()>
        createCustomColumnDialog;
    // "File Open Failed": the paths that could not be opened or converted.
    std::function<void(const CStringList& paths, CWnd* parent)> showConversionFailed;
    // The notice that files of an older format (its code) will be converted when saved.
    std::function<void(DWORD formatCode, CWnd* parent)> showConversionNotice;
    std::function<void(CWnd* parent)> runDefineSites;
    // "Site Properties": a new site (update FALSE) or the fields of a defined one; IDOK once the
    // dialog stored the site on the machine, with the fields as entered.
    std::function<INT_PTR(CWnd* parent, BOOL update, SitePropertiesFields& fields)>
        runSiteProperties;
    // The preferences sheet; TRUE when the user applied new options.
    std::function<BOOL(CWnd* parent)> runOptions;
    // "Help Information" for a help page; the dialog's result, and its don't-show-again box.
    std::function<int(LPCSTR pagePath, CWnd* parent, BOOL* dontShowAgain)> runHelpInfo;
    // "Goto" of the text views; TRUE with the line number the user entered.
    std::function<BOOL(CWnd* parent, int* line)> runGotoLine;
    // A new Insert Meta Tag dialog without a parent; null when none is linked in.
    std::function<std::unique_ptr<corvane::controls::IMetaTagDialog>()> createMetaTagDialog;
    // The HTML tools' dialogs; TRUE with the HTML built when the user chose OK.
    std::function<BOOL(HtmlToolDialog kind, int layout, CString* html)> runHtmlToolDialog;
    // The tables of a query that take part in no join.
    std::function<void(const CStringArray& tables)> showNotJoinedTables;
    // The join prompt for a table added to a query that no join names yet: IDOK to define the
    // join now, or later with *later set; IDCANCEL to leave the table out.
    std::function<int(LPCSTR table, CWnd* parent, BOOL* later)> runJoinPrompt;
    // The syntax-check or compile options; TRUE with the record filled after OK.
    std::function<BOOL(BOOL compile, TBuildConfig* config, CWnd* parent)> runBuildOptions;
    // The Field Properties dialog of a builder field (kind 0 a text field's CTextOptions, 1 a
    // list's CObList of CFieldValue, 2 a check box's CCheckboxValues), edited in place and kept
    // only on OK; TRUE when the dialog was shown, whichever button closed it.
    std::function<BOOL(int kind, LPCSTR columnName, CObject* values, CWnd* parent)>
        runFieldProperties;
};

// The one set of dialogs of the process.
ShellDialogs& Dialogs();

}  // namespace corvane::shell
