#pragma once
// The result-HTML views: the lower pane of the markup pane shows the Results, No Results and
// Error HTML of the action selected in the markup pane's tree, one tab each, enabled as the
// action kind has the text.
//
// CActionHtmlEditView is a rich-edit view bound to one text of one action: it loads the text,
// writes it back (only once the user changed it, so an untouched text keeps its bytes), and
// after every edit hands its text and selection to the other open view of the same text (the
// action's HTML frame for a tab of the pane, the pane for a page of the frame). A text put in by
// the program is marked beforehand (the mirror mark) and is neither reported as an edit nor
// mirrored back. The text editor's own HTML view is reached only through CHtmlPageView.
//
// CMetatagEditView is such a view as a tab of CMetaHTMLView; CMetaHTMLView holds the three tabs
// and offers the selected action's result columns as snippets. When the text editor is linked
// in, the tabs are its colouring view (given by SetColouringTabClass) instead, reached only
// through CHtmlPageView.
//
// GUI thread only.

#include "platform/afx/gdi_objects.h"
#include "platform/afx/rich_edit_view.h"
#include "platform/core/afx_collections.h"
#include "platform/sec/sec_tab_wnd.h"
#include "studio/services/html_pages.h"

class CActionItem;
class CMetaHTMLView;
class CZeltaActionDocument;

// A tab of the markup pane was edited: the action's HTML frame follows when its page shows the
// same text (another page keeps its own). The pane's tab is the one edited, never mirrored to.
void MirrorTabToHtmlFrame(CActionItem* pItem, int pageKind, const CString& text, long nStart,
                          long nEnd, const corvane::shell::CHtmlPageView* pEdited);
// The markup pane holding a tab view (its tabs' parent); null for any other view.
CMetaHTMLView* MetaHTMLViewOfTab(CWnd* pTab);

class CActionHtmlEditView : public CRichEditView, public corvane::shell::CHtmlPageView {
    DECLARE_DYNCREATE(CActionHtmlEditView)
public:
    CActionHtmlEditView() = default;
    ~CActionHtmlEditView() override;

    // --- CHtmlPageView ---
    int GetPageKind() const override { return m_nKind; }
    void AttachActionHtml(int pageKind, CActionItem* pItem,
                          CZeltaActionDocument* pDocument) override;
    void LoadActionHtml() override;
    void StoreActionHtml() override;
    // Colouring comes with the text editor's view; a plain view has nothing to re-apply.
    void ApplyTextOptions(int flags) override { (void)flags; }
    void ReplaceSelection(LPCSTR lpszText) override;
    void SelectMatch(long nStart, long nLength) override;
    void MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) override;
    void DetachAction() override;

    CActionItem* GetActionItem() const { return m_pItem; }
    CZeltaActionDocument* GetOwnerDocument() const { return m_pOwner; }
    // TRUE once the user changed the text since it was loaded or stored.
    BOOL IsTextChanged() const { return m_bChanged; }
    CString GetText() const;

    void OnDraw(CDC* pDC) override { (void)pDC; }

protected:
    // Hands the text and selection to the other open view of the same text.
    virtual void MirrorToPeer(const CString& text, long nStart, long nEnd);
    BOOL OnChange();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CActionItem* m_pItem = nullptr;
    int m_nKind = 0;
    CZeltaActionDocument* m_pOwner = nullptr;
    BOOL m_bLoading = FALSE;
    BOOL m_bMirror = FALSE;
    BOOL m_bChanged = FALSE;
};

class CMetatagEditView : public CActionHtmlEditView {
    DECLARE_DYNCREATE(CMetatagEditView)
public:
    CMetatagEditView() = default;

    // A document update writes the text back and binds the tab to its own text again.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void MirrorToPeer(const CString& text, long nStart, long nEnd) override;
    DECLARE_MESSAGE_MAP()
};

class CMetaHTMLView : public CView, public corvane::shell::CHtmlPageView {
    DECLARE_DYNCREATE(CMetaHTMLView)
public:
    static constexpr int kTabCount = 3;
    static constexpr UINT kFirstTabIcon = 335;
    // The text editor's tab view, which the text editor's library gives as it is linked in; null
    // leaves the tabs plain CMetatagEditView pages.
    static void SetColouringTabClass(CRuntimeClass* pClass);

    CMetaHTMLView();
    ~CMetaHTMLView() override;

    // Binds the three tabs to the item's texts, enabling those the document allows for the
    // current action, and offers the action's result columns as snippets.
    void ShowAction(CZeltaActionDocument* pDocument, CActionItem* pItem);
    // Brings the tab of a property id (3 to 5) to the front.
    void SelectTab(int propertyId);
    void StoreAll();
    // Writes every tab back and lets the shown action go, as the view's end does; the view
    // stays to show another action.
    void ReleaseAction();
    void LoadTab(int index);
    void UpdateColumnSnippets();
    void RefreshColumnSnippets();

    SEC3DTabWnd& GetTabs() { return m_tabs; }
    // The view of a tab; null for a bad index.
    corvane::shell::CHtmlPageView* GetTabPage(int index) const;
    // The tab's view when it is the plain rich-edit one; null otherwise.
    CMetatagEditView* GetTabView(int index) const;
    const CStringList& GetColumnNames() const { return m_columns; }
    CActionItem* GetActionItem() const { return m_pItem; }

    // --- CHtmlPageView: the pane as the action item's HTML view ---
    int GetPageKind() const override;
    void AttachActionHtml(int pageKind, CActionItem* pItem,
                          CZeltaActionDocument* pDocument) override;
    void LoadActionHtml() override;
    void StoreActionHtml() override { StoreAll(); }
    void ApplyTextOptions(int flags) override;
    void ReplaceSelection(LPCSTR lpszText) override;
    void SelectMatch(long nStart, long nLength) override;
    void MirrorText(int pageKind, LPCSTR lpszText, long nStart, long nEnd) override;
    void DetachAction() override;

    void OnDraw(CDC* pDC) override { (void)pDC; }

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyTabFonts();
    // The tab becomes the active one, even when it is disabled.
    void BringTabToFront(int index);
    corvane::shell::CHtmlPageView* ActiveTabPage() const;

    SEC3DTabWnd m_tabs;
    CStringList m_columns{10};
    CZeltaActionDocument* m_pDocument = nullptr;
    CActionItem* m_pItem = nullptr;
    CFont m_activeFont;
    CFont m_inactiveFont;
};
