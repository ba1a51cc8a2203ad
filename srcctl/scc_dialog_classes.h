#pragma once
// The dialog classes behind scc_dialogs.h: the five file-list dialogs over one base, their
// check list of files, and the provider selection dialog. Their templates are resources of the
// module (scc_dialog_resources.cpp); each dialog makes the module the resource module while it
// runs, so the studio's own templates of the same ids are never taken.
//
// No class here declares a run-time class: its record would join the class library's global
// class list and dangle there once the module is unloaded.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/dialog.h"
#include "platform/afx/list_box.h"
#include "platform/core/afx_string.h"
#include "srcctl/scc_interfaces.h"

namespace srcctl {

// Templates and controls.
constexpr UINT kCheckOutTemplate = 129;
constexpr UINT kCheckInTemplate = 130;
constexpr UINT kUndoCheckOutTemplate = 131;
constexpr UINT kGetLatestTemplate = 132;
constexpr UINT kProviderTemplate = 133;
constexpr UINT kAddTemplate = 134;
constexpr int kProviderList = 1000;
constexpr int kFileList = 1001;
constexpr int kSelectAllButton = 1002;
constexpr int kAdvancedButton = 1003;
constexpr int kCommentEdit = 1004;
constexpr int kDifferencesButton = 1005;
constexpr int kKeepCheckedOutBox = 1006;

// Strings of the module.
constexpr UINT kIdsMessageCaption = 100;
constexpr UINT kIdsGeneralError = 12004;

// The comment limit a dialog starts with.
constexpr LONG kDefaultCommentLimit = 50;

// The text shortened to the width by an ellipsis in the middle of the path, measured in the
// DC's font.
CString FitPathText(CDC& dc, const CString& text, int width);

// One file of a file-list dialog.
struct SccFileListItem {
    CString text;
    LONG checked = 0;
    LONG selected = 0;
};

// A check list that draws its texts as shortened paths; the texts it keeps stay whole.
class CSccFileListBox : public CCheckListBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};

// The shared part of the five file-list dialogs: the files with their check boxes, Select All
// and the provider's advanced options for the dialog's command.
class CSccFileListDialog : public CDialog {
public:
    CSccFileListDialog(UINT templateId, LONG command, CWnd* parent, ISccDialogs* callback,
                       void* commandOptions);

    // An item at the end of the list; checked and selected both start as `state`.
    void AddItem(LPCSTR text, LONG state);
    size_t ItemCount() const { return items_.size(); }
    const SccFileListItem& Item(size_t index) const { return *items_[index]; }

    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    // After every change of the list's selection.
    virtual void OnSelectionChanged() {}

    void OnSelectAll();
    void OnListChange();
    void OnAdvanced();
    // The callback's ISccManager (a reference the caller releases), or null.
    ISccManager* QueryManager() const;
    void ShowAdvancedButton();

    CSccFileListBox m_fileList;
    ISccDialogs* m_pCallback;
    void* m_pCommandOptions;
    LONG m_command;

    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<SccFileListItem>> items_;
};

class CSccCheckOutDialog : public CSccFileListDialog {
public:
    CSccCheckOutDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions);

    CString m_comment;
    LONG m_commentLimit = kDefaultCommentLimit;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CSccCheckInDialog : public CSccFileListDialog {
public:
    CSccCheckInDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions);

    CString m_comment;
    int m_keepCheckedOut = 0;
    LONG m_commentLimit = kDefaultCommentLimit;

protected:
    CSccCheckInDialog(UINT templateId, LONG command, CWnd* parent, ISccDialogs* callback,
                      void* commandOptions);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSelectionChanged() override;
    void OnDifferences();
    // The provider's message for a failed comparison.
    void ReportDiffFailure(LONG code);

    DECLARE_MESSAGE_MAP()
};

// Check In's fields on its own template, without Differences.
class CSccAddDialog : public CSccCheckInDialog {
public:
    CSccAddDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions);
};

class CSccUndoCheckOutDialog : public CSccFileListDialog {
public:
    CSccUndoCheckOutDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions);
};

class CSccGetLatestDialog : public CSccFileListDialog {
public:
    CSccGetLatestDialog(CWnd* parent, ISccDialogs* callback, void* commandOptions);
};

// The installed providers by display name (sorted by the list), the default one selected.
class CSccProviderDialog : public CDialog {
public:
    explicit CSccProviderDialog(const std::vector<SccProviderRecord*>& records);

    INT_PTR DoModal() override;

    // After OK: the selected entry (empty and null when none was selected).
    CString m_selectedText;
    SccProviderRecord* m_pSelected = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDoubleClick();

    DECLARE_MESSAGE_MAP()

private:
    std::vector<SccProviderRecord*> records_;
};

// Registers the dialog templates under the module.
void RegisterDialogTemplates(HINSTANCE module);

}  // namespace srcctl
