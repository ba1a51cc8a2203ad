// The Project tab's site commands: adding sites from the machine's definitions,
// the default site, following a site's changed properties, deployment and
// download over the view's site connection, and opening a site in the desktop's
// FTP client.

#include <QByteArray>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/percent_coding.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/wnd.h"
#include "platform/core/codepage.h"
#include "platform/core/shell_execute.h"
#include "platform/win32/window_api.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/core/site_record.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/site_command_dialogs.h"

namespace {

constexpr UINT IDS_DEPLOY_QUESTION = 64244;
constexpr UINT IDS_FTP_SCHEME = 64290;
constexpr UINT IDS_FTP_USER = 64289;
constexpr UINT IDS_ANONYMOUS_USER = 64288;

const char kDeployQuestion[] =
    "You have chosen to upload the selected items.  "
    "Files with the same name will be replaced.  "
    "Do you want to continue?";

void ChildSites(CProjectItemFolder* sites, CProjectItemList& list) {
    if (sites == nullptr)
        return;
    for (POSITION pos = sites->m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* child = sites->m_children.GetNext(pos);
        if (child != nullptr && child->IsSite())
            list.AddTail(child);
    }
}

// The text as the URL carries it: UTF-8, every byte outside the unreserved
// characters and `keep` percent-encoded, so that no "@", ":", "/", "?" or "#"
// of a name changes what the address means to the program that opens it.
std::string PercentEncode(const CString& text, const char* keep) {
    const QByteArray utf8 = QStringFromCp1252(text.GetString()).toUtf8();
    return PercentEncoded(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                          kUrlUnreserved.With(keep));
}

// The ftp address of a site, for the desktop's client. The password never goes
// into it: the address is handed to another program on its command line, where
// every user of the machine can read it.
CString BuildSiteBrowseUrl(const CProjectItemSite& site, const CString& subPath) {
    std::string url = ResourceText(IDS_FTP_SCHEME, "ftp://").GetString();
    const CString& user = site.m_strUserName;
    if (!user.IsEmpty() && user.CompareNoCase(ResourceText(IDS_FTP_USER, "ftp")) != 0 &&
        user.CompareNoCase(ResourceText(IDS_ANONYMOUS_USER, "anonymous")) != 0)
        url += PercentEncode(user, "") + "@";
    // A port and an IPv6 address keep their marks; anything else that could end
    // the host is encoded.
    url += PercentEncode(site.m_strAddress, ":[]");

    CString directory = site.m_strRemoteDirectory;
    if (!directory.IsEmpty()) {
        url += "/";
        directory.Replace('\\', '/');
        if (directory[0] == '/')
            directory = directory.Mid(1);
        if (!subPath.IsEmpty()) {
            CString sub = subPath;
            sub.Replace('\\', '/');
            if (!directory.IsEmpty() && directory[directory.GetLength() - 1] == '/')
                directory = directory.Left(directory.GetLength() - 1);
            if (directory.IsEmpty())
                sub.TrimLeft('/');
            else if (sub[0] != '/')
                sub = "/" + sub;
            directory += sub;
        }
        url += PercentEncode(directory, "/");
    }
    return CString(url.c_str());
}

}  // namespace

// ---- Sites of the project ----

BOOL CProjectView::AreSitesDefined() {
    CStringList names;
    ListDefinedSites(names);
    return !names.IsEmpty();
}

BOOL CProjectView::CanAddSite() {
    return ProjectViewDialogServices().runAddSites && AreSitesDefined();
}

CProjectItemSite* CProjectView::GetDefaultSite() {
    CProjectItemList sites;
    ChildSites(projectDocument.GetSitesFolder(), sites);
    for (POSITION pos = sites.GetHeadPosition(); pos != nullptr;) {
        auto* site = static_cast<CProjectItemSite*>(sites.GetNext(pos));
        if (site->m_bDefaultSite)
            return site;
    }
    return nullptr;
}

void CProjectView::OnAddSite() {
    if (!CheckOutProject())
        return;
    CStringList registrySites;
    ListDefinedSites(registrySites);
    CStringList chosen;
    const auto& run = ProjectViewDialogServices().runAddSites;
    if (run && run(registrySites, chosen) == IDOK && !chosen.IsEmpty()) {
        // The chosen sites travel as records, so that every window that keeps sites
        // hears of them the same way.
        std::vector<std::unique_ptr<CProjectItemSite>> records;
        CProjectItemList list;
        const std::string key = GetRegistryPasswordKey();
        for (POSITION pos = chosen.GetHeadPosition(); pos != nullptr;) {
            auto record = std::make_unique<CProjectItemSite>(nullptr, 0);
            record->m_strSiteName = chosen.GetNext(pos);
            if (!ReadSiteRecord(record->m_strSiteName, key.c_str(), record.get()))
                continue;
            list.AddTail(record.get());
            records.push_back(std::move(record));
        }
        if (!list.IsEmpty())
            Broadcast(kBroadcastSiteChosen, reinterpret_cast<LPARAM>(&list));
    }
    Invalidate();
}

void CProjectView::AddSites(CProjectItemList* siteRecords) {
    if (siteRecords == nullptr || !CheckOutProject(TRUE))
        return;
    CProjectItemFolder* sites = projectDocument.GetSitesFolder();
    if (sites == nullptr)
        return;
    const HTREEITEM hSites = FindItem(sites);
    for (POSITION pos = siteRecords->GetHeadPosition(); pos != nullptr;) {
        CProjectItem* record = siteRecords->GetNext(pos);
        if (record == nullptr || !record->IsSite())
            continue;
        // A site the project already has by that name is refused by the folder.
        CProjectItem* site =
            sites->AddSite(*static_cast<CProjectItemSite*>(record), 0, kItemImageSite);
        if (site == nullptr || hSites == nullptr)
            continue;
        if (HTREEITEM hSite = InsertItem(hSites, site)) {
            Broadcast(kBroadcastProjectItemsAdded, reinterpret_cast<LPARAM>(site));
            SelectOnly(hSite);
        }
    }
    SaveProjectDocument();
}

// The record's item name is the site's name as the properties page got it; its
// site name is the name the user gave it there.
void CProjectView::OnSiteChanged(CProjectItemSite* record) {
    CProjectItemFolder* sites = projectDocument.GetSitesFolder();
    if (record == nullptr || sites == nullptr)
        return;
    const CString oldName = record->m_strName.IsEmpty() ? record->m_strSiteName : record->m_strName;
    CProjectItemSite* site = nullptr;
    CProjectItemList children;
    ChildSites(sites, children);
    for (POSITION pos = children.GetHeadPosition(); pos != nullptr && site == nullptr;) {
        auto* child = static_cast<CProjectItemSite*>(children.GetNext(pos));
        if (child->m_strName.CompareNoCase(oldName) == 0)
            site = child;
    }
    if (site == nullptr)
        return;
    const CString newName = record->m_strSiteName.IsEmpty() ? oldName : record->m_strSiteName;
    // Sites are found by name (Deploy To, Download From): a name another site has, or one the
    // project file cannot hold, keeps the old one.
    BOOL taken = FALSE;
    for (POSITION pos = children.GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* other = children.GetNext(pos);
        taken = taken || (other != site && other->m_strName.CompareNoCase(newName) == 0);
    }
    site->CopyFrom(*record);
    if (newName != site->m_strName && (taken || !RenameItem(site, newName)))
        site->m_strSiteName = site->m_strName;
    if (HTREEITEM hSite = FindItem(site))
        GetTree().SetItemText(hSite, site->m_strName);
    SaveProjectDocument();
}

void CProjectView::OnDefaultSite() {
    if (!CheckOutProject())
        return;
    CProjectItem* item = GetItemObject(GetTree().GetFocusedItem());
    if (item == nullptr || !item->IsSite())
        return;
    if (CProjectItemSite* current = GetDefaultSite())
        current->m_bDefaultSite = FALSE;
    static_cast<CProjectItemSite*>(item)->m_bDefaultSite = TRUE;
}

// ---- Deployment and download ----

namespace {

// The site of the project's Sites folder the user picks; null when the dialog
// was cancelled or the name matches no site.
CProjectItemSite* ChooseProjectSite(CProjectItemFolder* sitesFolder) {
    if (sitesFolder == nullptr)
        return nullptr;
    const auto& run = ProjectViewDialogServices().runChooseSite;
    if (!run)
        return nullptr;
    CProjectItemList sites;
    ChildSites(sitesFolder, sites);
    CStringList names;
    for (POSITION pos = sites.GetHeadPosition(); pos != nullptr;)
        names.AddTail(sites.GetNext(pos)->m_strName);
    CString chosen;
    if (run(names, chosen) != IDOK)
        return nullptr;
    for (POSITION pos = sites.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* site = sites.GetNext(pos);
        if (site->m_strName == chosen)
            return static_cast<CProjectItemSite*>(site);
    }
    return nullptr;
}

}  // namespace

void CProjectView::OnDeploy() {
    if (CProjectItemSite* site = GetDefaultSite())
        Deploy(site);
}

void CProjectView::OnDeployTo() {
    if (CProjectItemSite* site = ChooseProjectSite(projectDocument.GetSitesFolder()))
        Deploy(site);
}

void CProjectView::OnDownload() {
    if (!CheckOutProject())
        return;
    if (CProjectItemSite* site = GetDefaultSite())
        Download(site);
}

void CProjectView::OnDownloadFrom() {
    if (!CheckOutProject())
        return;
    if (CProjectItemSite* site = ChooseProjectSite(projectDocument.GetSitesFolder()))
        Download(site);
}

namespace {

// A new transfer starts unstopped and, when the dialog is there, shown in it.
void ShowTransferProgress() {
    SetTransferStopFlag(FALSE);
    if (const auto& show = ProjectViewDialogServices().showTransferProgress)
        show();
}

}  // namespace

void CProjectView::Deploy(CProjectItemSite* site) {
    if (site == nullptr || IsTransferRunning())
        return;
    if (AfxMessageBox(ResourceText(IDS_DEPLOY_QUESTION, kDeployQuestion), MB_YESNO) != IDYES)
        return;
    if (!siteConnection.Connect(*site))
        return;
    SaveProjectDocument();

    auto items = std::make_unique<CProjectItemList>();
    const HTREEITEM hRoot = GetRootTreeItem();
    if (hRoot == nullptr)
        return;
    if (GetTree().IsSelected(hRoot))
        items->AddTail(projectDocument.GetRootFolder());
    CollectItemsUnder(hRoot, kProjectKindAll, *items, 1, TRUE);
    if (items->IsEmpty())
        return;
    // The presentation pages are twins of items of the Files folder.
    if (CProjectItemFolder* pages = projectDocument.GetPagesFolder()) {
        for (POSITION pos = items->GetHeadPosition(); pos != nullptr;) {
            const POSITION at = pos;
            if (items->GetNext(pos)->IsDescendantOf(pages))
                items->RemoveAt(at);
        }
    }
    ShowTransferProgress();
    transferDialogCreated = TRUE;
    siteConnection.StartUpload(items.release());
}

void CProjectView::Download(CProjectItemSite* site) {
    if (site == nullptr)
        return;
    // Folders come with their contents through the job, so only what is selected
    // is listed.
    CProjectItemList items;
    CollectItems(kProjectKindAll, items, 1, FALSE, FALSE);
    DownloadItems(site, items);
}

void CProjectView::DownloadItems(CProjectItemSite* site, CProjectItemList& items) {
    if (site == nullptr || items.IsEmpty() || IsTransferRunning())
        return;
    if (!siteConnection.Connect(*site))
        return;
    SaveProjectDocument();
    auto list = std::make_unique<CProjectItemList>();
    list->AddTail(&items);
    // The project itself is downloaded as its Files folder.
    if (list->GetHead() != nullptr && list->GetHead()->m_pParent == nullptr) {
        if (CProjectItemFolder* files = projectDocument.GetFilesFolder())
            list->SetAt(list->GetHeadPosition(), files);
        else
            list->RemoveHead();
    }
    if (list->IsEmpty())
        return;
    CString base = GetProjectPath();
    const int slash = base.ReverseFind('/');
    if (base.IsEmpty() || slash < 0)
        return;
    base = base.Left(slash + 1);
    ShowTransferProgress();
    transferDialogCreated = TRUE;
    siteConnection.StartDownload(list.release(), base);
}

void CProjectView::BrowseSite() {
    CProjectItemList selected;
    CollectItems(kProjectKindAll, selected, 1, FALSE, FALSE);
    CProjectItemSite* site = nullptr;
    CString subPath;
    if (selected.GetCount() == 1) {
        CProjectItem* item = selected.GetHead();
        if (item->IsFolder())
            subPath = CProjectItemFolder::GetFolderPath(item);
        else if (item->IsSite())
            site = static_cast<CProjectItemSite*>(item);
    }
    if (site == nullptr)
        site = GetDefaultSite();
    if (site == nullptr || site->m_strAddress.IsEmpty())
        return;
    const CString url = BuildSiteBrowseUrl(*site, subPath);
    CWnd* main = AfxGetMainWnd();
    ShellExecute(main != nullptr ? main->GetSafeHwnd() : nullptr, "open", url, nullptr, nullptr,
                 SW_SHOWNORMAL);
}

// ---- The dialogs ----

namespace {

// Made on the first transfer and kept while the Project tab lives; its window, owned by the main
// window, is made again when it went with an earlier one. The tab's window destroys it
// (DestroyTransferProgressDialog).
CProgressDialog*& TransferDialog() {
    static CProgressDialog* dialog = nullptr;
    return dialog;
}

}  // namespace

// Its window is made when a conversion opens it and goes when the conversion closes it. The
// object is never destroyed at exit, when the windows are gone.
CProgressDialog& GetConversionProgressDialog() {
    static auto* dialog = new CProgressDialog(IDD_PROGRESS);
    return *dialog;
}

CProgressDialog* GetTransferProgressDialog() {
    return TransferDialog();
}

void DestroyTransferProgressDialog() {
    CProgressDialog*& dialog = TransferDialog();
    delete dialog;  // its window goes with it, and with the window its broadcast registration
    dialog = nullptr;
}

void RegisterProjectSiteDialogs() {
    RegisterSiteDialogs();
    ProjectViewDialogs& dialogs = ProjectViewDialogServices();
    if (!dialogs.runAddSites) {
        dialogs.runAddSites = [](const CStringList& registrySites, CStringList& chosen) {
            CChooseSiteDialog dialog(registrySites, TRUE, AfxGetMainWnd());
            const INT_PTR result = dialog.DoModal();
            if (result == IDOK)
                chosen.AddTail(&dialog.GetChosen());
            return result;
        };
    }
    if (!dialogs.runChooseSite) {
        dialogs.runChooseSite = [](const CStringList& projectSites, CString& chosen) {
            CChooseSiteDialog dialog(projectSites, FALSE, AfxGetMainWnd());
            const INT_PTR result = dialog.DoModal();
            if (result == IDOK && !dialog.GetChosen().IsEmpty())
                chosen = dialog.GetChosen().GetHead();
            return result;
        };
    }
    if (!dialogs.showTransferProgress) {
        dialogs.showTransferProgress = [] {
            CProgressDialog*& dialog = TransferDialog();
            if (dialog == nullptr)
                dialog = new CProgressDialog(IDD_TRANSFER_STATUS);
            if (dialog->EnsureCreated())
                dialog->BeginOperation();
        };
    }
    ProjectDialogs& project = ProjectDialogServices();
    if (!project.openProgress) {
        project.openProgress = [](const CString& title) {
            CProgressDialog& dialog = GetConversionProgressDialog();
            if (!dialog.EnsureCreated())
                return;
            dialog.SetWindowText(title);
            dialog.BeginOperation();
        };
    }
    if (!project.closeProgress) {
        project.closeProgress = [] {
            CProgressDialog& dialog = GetConversionProgressDialog();
            if (dialog.HasWindow())
                dialog.DestroyWindow();
        };
    }
}
