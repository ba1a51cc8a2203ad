#pragma once
// CFileActionWindow: the editor of a File action, which reads a file (wholly or a byte range)
// into a request variable, writes a text to a file or deletes one. The controls of reading and
// of writing share one area; the chosen operation decides which are shown. The file name is
// kept in both the Read/Delete edit and the Write box, so switching operations keeps it; the
// box's "Temporary File" entry stands for the stored name "<@TMPFILENAME>". Each write-back
// also gives the action's tree entry the image of its operation.
//
// An editor opened and closed without a change writes nothing back; after a change, a read
// range whose buttons and edits the user left alone stays as stored, as does the data to write.
//
// RegisterActionEditors makes it the File kind's editor in the kinds' registry.
//
// GUI thread only.

#include <string>

#include "platform/afx/combo_box.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/file_action_rules.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;
class TFileQuerySpecification;

class CFileActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CFileActionWindow)
public:
    static constexpr UINT kFormTemplate = 423;
    static constexpr UINT IDC_OPERATION_LABEL = 1502;
    static constexpr UINT IDC_OPERATION = 1216;
    static constexpr UINT IDC_FILE_LABEL = 1505;
    static constexpr UINT IDC_FILE_NAME = corvane::editors::controls::FileAction::kFileName;
    static constexpr UINT IDC_FILE_BOX = 1540;
    static constexpr UINT IDC_SEPARATOR = 1638;
    static constexpr UINT IDC_READ_GROUP = 1536;
    static constexpr UINT IDC_ENTIRE_FILE = 1507;
    static constexpr UINT IDC_FIRST_BYTES = 1508;
    static constexpr UINT IDC_LAST_BYTES = 1509;
    static constexpr UINT IDC_BYTE_RANGE = 1510;
    static constexpr UINT IDC_FIRST_COUNT = 1511;
    static constexpr UINT IDC_FIRST_LABEL = 1515;
    static constexpr UINT IDC_LAST_COUNT = 1512;
    static constexpr UINT IDC_LAST_LABEL = 1516;
    static constexpr UINT IDC_RANGE_FROM = 1513;
    static constexpr UINT IDC_THROUGH_LABEL = 1517;
    static constexpr UINT IDC_RANGE_THROUGH = 1539;
    static constexpr UINT IDC_OF_FILE_LABEL = 1518;
    static constexpr UINT IDC_VARIABLE_LABEL = 1535;
    static constexpr UINT IDC_VARIABLE = corvane::editors::controls::FileAction::kVariable;
    static constexpr UINT IDC_DATA_LABEL = 1520;
    static constexpr UINT IDC_DATA = corvane::editors::controls::FileAction::kData;
    static constexpr UINT IDC_EXISTS_GROUP = 1525;
    static constexpr UINT IDC_APPEND = 1522;
    static constexpr UINT IDC_OVERWRITE = 1523;
    static constexpr UINT IDC_ERROR = 1524;
    static constexpr UINT IDC_ATTRIBUTES_GROUP = 1532;
    static constexpr UINT IDC_MAC_NOTE = 1534;
    static constexpr UINT IDC_TYPE_LABEL = 1526;
    static constexpr UINT IDC_MAC_TYPE = corvane::editors::controls::FileAction::kMacType;
    static constexpr UINT IDC_CREATOR_LABEL = 1528;
    static constexpr UINT IDC_MAC_CREATOR = corvane::editors::controls::FileAction::kMacCreator;
    static constexpr UINT IDC_NAME_VARIABLE_LABEL = 1533;
    static constexpr UINT IDC_NAME_VARIABLE = corvane::editors::controls::FileAction::kNameVariable;
    // The longest variable name the edits let the user type.
    static constexpr int kVariableLimit = 256;

    CFileActionWindow();
    ~CFileActionWindow() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void EnableControls() override;
    void DetachAction() override;
    // SetAction loads every control anew.
    BOOL CanRebind() const override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Find and replace on the file's texts (properties 210 to 215).
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnOperationChanged();
    void OnFileNameChanged();
    void OnFileComboChanged();
    void OnControlChanged();
    void OnFieldFocus();
    DECLARE_MESSAGE_MAP()

    void LayoutControls();
    void ShowControlsForOperation();
    corvane::editors::ReadRangeFields ShownRange();
    // The edit (or the combo box's edit part) that holds a match of the property; null for none.
    // *pOffset: where the edit's text starts in the property's.
    CEdit* MatchEdit(const CActionMatch& match, int* pOffset);
    // The edit of the shown read range that holds the match of the stored range.
    CEdit* ReadRangeEdit(const CActionMatch& match, int* pOffset);
    void Changed();

    TFileQuerySpecification* m_pSpecification = nullptr;
    // The control that last had the focus; find starts there.
    CWnd* m_pFocused = nullptr;
    int m_nRule = 0;
    int m_nRange = 0;
    CComboBox m_operation;
    CSmartEdit m_fileName;
    CSmartComboBox m_fileBox;
    CSmartEdit m_firstCount;
    CSmartEdit m_lastCount;
    CSmartEdit m_rangeFrom;
    CSmartComboBox m_rangeThrough;
    CSmartEdit m_variable;
    CSmartEdit m_data;
    CSmartEdit m_macType;
    CSmartEdit m_macCreator;
    CSmartEdit m_nameVariable;
    // What the controls showed when the action was loaded: a range or data left alone is kept
    // as stored.
    corvane::editors::ReadRangeFields m_loadedRange;
    BOOL m_bLoadedAsRead = FALSE;
    BOOL m_bLoadedAsWrite = FALSE;
    CString m_strLoadedData;
    // The range or data text as stored at the load.
    CString m_strStoredData;
    // Set by the user's first change since the load; until then nothing is written back.
    BOOL m_bChanged = FALSE;
    // Set while the editor fills its own controls: their notices are no user's change.
    BOOL m_bFilling = FALSE;
};
