#pragma once
// CDialog: a window built from a dialog template of the program's resources
// (platform/win32/resources.h), keyed by the studio's numeric ids. The template's positions are
// dialog units of the template's font (mapped as every Windows font name is, gdi.h); each
// control is a child window of its class, reachable by GetDlgItem(id).
//
// DoModal goes through the modal service (platform/win32/modal_service.h). In a scripted run
// the dialog is created and initialised (OnInitDialog, so DDX fills the controls), then the
// scripted answer is applied: a callback gets the live dialog (Request::object is the
// CDialog*) and may set controls and end it; an answer of IDOK runs OnOK (DDX back into the
// members) and IDCANCEL runs OnCancel. A dialog still open after its answer fails the test.
// Otherwise the dialog runs its own modal loop, which sends WM_KICKIDLE (wParam
// MSGF_DIALOGBOX, lParam the idle count) whenever the queue runs dry, until the handler answers
// 0 (never with DS_NOIDLEMSG); a scripted dialog gets its idle turn before the answer.
// While it runs, the owner and the owner's owners are disabled (their keys and accelerators
// stay quiet), and enabled again before the dialog is destroyed.
//
// A template control of a class the layer cannot make fails loudly (modal_service.h's
// ReportFault) and is left out.
//
// GUI thread only; DoModal called from another thread runs on the GUI thread.

#include <functional>
#include <memory>
#include <vector>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_string.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"

// Default push button messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CONTEXTHELP = 0x2000;

// The id of labels that nobody addresses.
constexpr int IDC_STATIC = -1;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: creates the window from the template (shown when the template says
    // WS_VISIBLE). FALSE when the template does not exist or creation failed.
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const corvane::res::DialogTemplate* dialogTemplate,
                        CWnd* pParentWnd = nullptr);
    // Modal: IDOK, IDCANCEL or the EndDialog value; -1 when the dialog could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // WM_INITDIALOG: the default moves the members into the controls (UpdateData(FALSE)).
    // TRUE gives the focus to the first control with WS_TABSTOP.
    virtual BOOL OnInitDialog();
    // IDOK: UpdateData(TRUE), then EndDialog(IDOK) when the data is valid.
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    // Keys for modeless dialogs: Return is IDOK (or the default button), Escape IDCANCEL.
    BOOL IsDialogMessage(MSG* pMsg);
    // Dialog units of this dialog's font to pixels.
    void MapDialogRect(LPRECT lpRect) const;
    void SetHelpID(UINT nIDR) { m_nIDHelp = nIDR; }

    // The client size in pixels of a template shown in its own font.
    static CSize TemplateSize(const corvane::res::DialogTemplate* dialogTemplate);
    // Creates the window as a child of the parent (property pages, form views).
    BOOL CreateChild(CWnd* pParent);

    // The template id (0 when created from a name that is not an id).
    UINT GetTemplateID() const { return corvane::res::IdFromName(m_lpszTemplateName); }
    BOOL IsModal() const { return modal_; }
    // Whether EndDialog was called since the dialog was created.
    BOOL IsEnded() const { return m_nModalResult != -1; }

    UINT m_nIDHelp = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;
    int m_nModalResult = -1;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;
    // Creates the window and its controls and runs WM_INITDIALOG.
    BOOL CreateFromTemplate(const corvane::res::DialogTemplate* dialogTemplate, CWnd* pParent,
                            bool modal, bool child);
    const corvane::res::DialogTemplate* FindTemplate() const;
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    LRESULT HandleSetDefId(WPARAM wParam, LPARAM lParam);
    LRESULT HandleGetDefId(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    INT_PTR RunModal();
    void RunModalLoop(DWORD templateStyle);
    void KickIdle(DWORD templateStyle);

    CFont font_;
    int baseX_ = 4;  // dialog base units of font_
    int baseY_ = 8;
    UINT defId_ = IDOK;
    bool modal_ = false;
    bool ending_ = false;
    friend class CDialogWidget;
};

// A dialog template of the resources, for code that sizes windows after one.
class CDialogTemplate {
public:
    CDialogTemplate() = default;
    // FALSE when the template does not exist.
    BOOL Load(LPCSTR lpszTemplateName);
    BOOL Load(UINT nIDTemplate) { return Load(MAKEINTRESOURCE(nIDTemplate)); }
    // The client size in pixels, in the template's font.
    void GetSizeInPixels(SIZE* pSize) const;
    BOOL GetFont(CString& strFaceName, WORD& nFontSize) const;

    const corvane::res::DialogTemplate* m_pTemplate = nullptr;
};

// The dialog base units of the default dialog font, as MAKELONG(horizontal, vertical).
LONG GetDialogBaseUnits();
// Dialog units to pixels with the given base units.
void MapDialogUnits(LPRECT rect, int baseX, int baseY);

namespace corvane::afx {
// Queues the answer for the next DoModal of the template: the callback gets the live dialog.
void ExpectDialog(UINT templateId, std::function<int(CDialog&)> callback);

// DialogBoxParam and EndDialog of the window functions (window_api.h).
INT_PTR RunDialogBox(LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
BOOL EndDialogBox(HWND hDlg, INT_PTR result);
}  // namespace corvane::afx
