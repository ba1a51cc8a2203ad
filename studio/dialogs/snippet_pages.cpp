/*
 * Shows the first item of the workspace selection on two read-only pages, one for a snippet folder
 * and one for a snippet. The shared base passes the broadcast codes to follow and loads the
 * current selection on request. Each SetItems starts from empty texts and fills them only for an
 * item of its own kind, so an unsuitable selection blanks the page. No item pointer is kept
 * between calls, so nothing has to be dropped when the project changes.
 */
#include "studio/dialogs/snippet_pages.h"

#include "platform/core/resources.h"
#include "studio/dialogs/core/snippet_page_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/dialogs/selection_items.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "studio/texteditor/core/snippet_libraries.h"
#include "studio/workspace/core/project_item.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

using Folder = CPropertySnippetFolderPage;
using Snippet = CPropertySnippetPage;

// SS_NOPREFIX shows an ampersand as typed: a snippet named "Q&A" would otherwise appear as "QA"
// with the A underlined.
constexpr DWORD kValueStyle = dlg::kLabelStyle | SS_NOPREFIX;

// Only the value statics have ids of their own, as SetItems writes to them. The location is 24
// units high, room for three 8-unit lines, so a long path can wrap.
const res::DialogItemTemplate kFolderItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Name:", 7, 9, 40, 8, dlg::kLabelStyle, 0},
    {"STATIC", Folder::IDC_NAME, "", 50, 9, 170, 8, kValueStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Location:", 7, 23, 40, 8, dlg::kLabelStyle, 0},
    {"STATIC", Folder::IDC_LOCATION, "", 50, 23, 170, 24, kValueStyle, 0},
};
const res::DialogTemplate kFolder = {0, 0,         227,     54, dlg::kPageStyle,
                                     0, "General", nullptr, 0,  kFolderItems};

const res::DialogItemTemplate kSnippetItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Name:", 7, 9, 40, 8, dlg::kLabelStyle, 0},
    {"STATIC", Snippet::IDC_NAME, "", 50, 9, 170, 8, kValueStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Size:", 7, 23, 40, 8, dlg::kLabelStyle, 0},
    {"STATIC", Snippet::IDC_SIZE, "", 50, 23, 170, 8, kValueStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Location:", 7, 37, 40, 8, dlg::kLabelStyle, 0},
    {"STATIC", Snippet::IDC_LOCATION, "", 50, 37, 170, 24, kValueStyle, 0},
};
// Taller than the folder page by the 14 units of the extra Size row: 37 + 24 + 7 = 68 against 23 +
// 24 + 7 = 54.
const res::DialogTemplate kSnippet = {0, 0,         227,     68, dlg::kPageStyle,
                                      0, "General", nullptr, 0,  kSnippetItems};

// The zero ends the list and is not a code to follow.
const UINT kSnippetBroadcasts[] = {kBroadcastProjectSelectionChanged, 0};

}  // namespace

// --- Base --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertySnippetPageBase, CSelectionFollowingPage)

CPropertySnippetPageBase::CPropertySnippetPageBase(UINT nIDTemplate)
    : CSelectionFollowingPage(nIDTemplate, 0, kSnippetBroadcasts) {}

void CPropertySnippetPageBase::RefreshItems(CProjectItemList& scratch) {
    dlg::LoadWorkspaceSelection(*this, GetSelectionSource(), scratch);
}

// --- Folder ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertySnippetFolderPage, CPropertySnippetPageBase)

CPropertySnippetFolderPage::CPropertySnippetFolderPage() : CPropertySnippetPageBase(kTemplate) {
    res::RegisterDialogOnce(kTemplate, &kFolder);
}

// Returns TRUE for a null or empty list too, having cleared the texts. With several items selected
// only the head is shown.
BOOL CPropertySnippetFolderPage::SetItems(CProjectItemList* pItems) {
    const CProjectItem* pItem =
        pItems != nullptr && !pItems->IsEmpty() ? pItems->GetHead() : nullptr;
    CString name;
    CString location;
    if (pItem != nullptr && pItem->IsFolder()) {
        name = pItem->m_strName;
        // The folder item carries its library's file as its second text.
        location = dlg::SnippetLocationText(pItem->m_strText2);
    }
    // Without a window the texts are lost, as no member holds them; the page needs another call
    // once it exists.
    if (GetSafeHwnd() != nullptr) {
        SetDlgItemText(IDC_NAME, name);
        SetDlgItemText(IDC_LOCATION, location);
    }
    return TRUE;
}

// --- Snippet -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertySnippetPage, CPropertySnippetPageBase)

CPropertySnippetPage::CPropertySnippetPage() : CPropertySnippetPageBase(kTemplate) {
    res::RegisterDialogOnce(kTemplate, &kSnippet);
}

BOOL CPropertySnippetPage::SetItems(CProjectItemList* pItems) {
    const auto* pItem = pItems != nullptr && !pItems->IsEmpty()
                            ? dynamic_cast<const CProjectItemSnippet*>(pItems->GetHead())
                            : nullptr;
    // Two casts must succeed: the item has to be a snippet item and its m_pSnippet a
    // SnippetRecord. A failure of either leaves pRecord null and the page blank.
    const auto* pRecord =
        pItem != nullptr ? dynamic_cast<const SnippetRecord*>(pItem->m_pSnippet) : nullptr;
    // Folders are records as well, so the cast alone lets them through; here they count as no
    // snippet.
    if (pRecord != nullptr && pRecord->isFolder)
        pRecord = nullptr;
    CString name;
    CString size;
    CString location;
    if (pRecord != nullptr) {
        name = pRecord->GetName();
        CText profile;
        GetUserProfileFolder(profile);
        // The location is worked out rather than read from the item: the record's type selects the
        // library file under the user's profile folder. Snippets of one type therefore show the
        // same location.
        location = dlg::SnippetLocationText(TextOrEmpty(LibraryFileOfKind(profile, pRecord->type)));
        // The size comes from the text's character count, not from the library file.
        size = dlg::SnippetSizeText(size_t(pRecord->GetText().GetCharCount()));
    }
    if (GetSafeHwnd() != nullptr) {
        SetDlgItemText(IDC_NAME, name);
        SetDlgItemText(IDC_SIZE, size);
        SetDlgItemText(IDC_LOCATION, location);
    }
    return TRUE;
}
