#pragma once
// The General pages of a snippet folder and of a snippet in the workspace's snippet library.
// They only show facts (name, location, a snippet's size) and change nothing; they follow the
// selection of the snippet tab.
//
// GUI thread only.

#include "studio/dialogs/property_page.h"

class CPropertySnippetPageBase : public CSelectionFollowingPage {
    DECLARE_DYNAMIC(CPropertySnippetPageBase)
public:
    explicit CPropertySnippetPageBase(UINT nIDTemplate);

    // Loads the selection of the window that announced itself as the selection source.
    void RefreshItems(CProjectItemList& scratch) override;
};

class CPropertySnippetFolderPage : public CPropertySnippetPageBase {
    DECLARE_DYNCREATE(CPropertySnippetFolderPage)
public:
    static constexpr UINT kTemplate = 413;
    static constexpr UINT IDC_NAME = 1259;
    static constexpr UINT IDC_LOCATION = 1799;

    CPropertySnippetFolderPage();

    // Shows the first item when it is a folder, else empties the page; always TRUE.
    BOOL SetItems(CProjectItemList* pItems) override;
};

class CPropertySnippetPage : public CPropertySnippetPageBase {
    DECLARE_DYNCREATE(CPropertySnippetPage)
public:
    static constexpr UINT kTemplate = 415;
    static constexpr UINT IDC_NAME = 1259;
    static constexpr UINT IDC_SIZE = 1794;
    static constexpr UINT IDC_LOCATION = 1799;

    CPropertySnippetPage();

    // Shows the first item when it is a snippet with its record, else empties the page; always
    // TRUE.
    BOOL SetItems(CProjectItemList* pItems) override;
};
