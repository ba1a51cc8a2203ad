#pragma once
// Shared by the Project tab's tests: a started studio (the real main frame and workspace window)
// with the project view for the Project tab, the tab shown and in front, a temporary folder, a
// project written there by the studio's own project document, and a listener window that
// records the broadcasts it hears (with the names of the items a list carries).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/shell_execute.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"
#include "studio/services/broadcast.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/shell_fixture.h"
#include "studio/workspace/item_view_fixture.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/zelta_workspace_wnd.h"
#include "support/corvane_home.h"

namespace projectviewtest {

namespace fs = std::filesystem;

// One broadcast heard: its code, its datum, and for the codes that carry an item list or an item
// the names of the items.
struct Heard {
    UINT code = 0;
    LPARAM data = 0;
    std::vector<std::string> names;
};

// A hidden window registered for codes that keeps what it hears.
class BroadcastListener : public CWnd {
public:
    BOOL Listen(std::vector<UINT> listenedCodes) {
        if (!CreateEx(0, nullptr, "Listener", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
            return FALSE;
        codes = std::move(listenedCodes);
        if (CAdminApplication* app = AfxGetAdminApp()) {
            for (UINT code : codes)
                app->GetBroadcast().Register(this, code);
        }
        return TRUE;
    }
    void Stop() {
        if (CAdminApplication* app = AfxGetAdminApp())
            app->GetBroadcast().Unregister(this);
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
    // The codes heard, in order.
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Heard& h : heard)
            out.push_back(h.code);
        return out;
    }
    // The last broadcast of the code, or null.
    const Heard* Last(UINT code) const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
            if (it->code == code)
                return &*it;
        }
        return nullptr;
    }
    int Count(UINT code) const {
        int n = 0;
        for (const Heard& h : heard)
            n += h.code == code ? 1 : 0;
        return n;
    }

    std::vector<Heard> heard;
    std::vector<UINT> codes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage) {
            Heard h;
            h.code = static_cast<UINT>(wParam);
            h.data = lParam;
            if (h.code == kBroadcastProjectSelectionChanged && lParam != 0) {
                const auto* list = reinterpret_cast<const CProjectItemList*>(lParam);
                for (POSITION pos = list->GetHeadPosition(); pos != nullptr;)
                    h.names.emplace_back(list->GetNext(pos)->m_strName.GetString());
            } else if ((h.code == kBroadcastProjectItemsAdded ||
                        h.code == kBroadcastProjectItemsDeleted ||
                        h.code == kBroadcastProjectItemOpened) &&
                       lParam != 0) {
                h.names.emplace_back(
                    reinterpret_cast<const CProjectItem*>(lParam)->m_strName.GetString());
            }
            heard.push_back(std::move(h));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A file of a project to be: its path relative to the project's folder and its bytes.
struct ProjectFile {
    std::string relative;
    std::string bytes;
};

class ProjectViewFixture : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        app.reset();
        app = std::make_unique<CAdminApplication>();
        StartWithProjectTab("projview");
    }
    // Starts the studio with the Project tab in front and a new temporary folder of that name.
    void StartWithProjectTab(const char* folderName) {
        RegisterWorkspaceWindow();
        RegisterProjectView();
        frame = Start();
        ASSERT_NE(frame, nullptr);
        workspace = dynamic_cast<CZeltaWorkspaceWnd*>(frame->GetWorkspaceWindow());
        ASSERT_NE(workspace, nullptr);
        workspace->ShowProjectTab(TRUE);
        view =
            dynamic_cast<CProjectView*>(workspace->GetView(corvane::shell::kWorkspaceProjectView));
        ASSERT_NE(view, nullptr);
        workspace->ActivateViewTab(corvane::shell::kWorkspaceProjectView);
        folder = corvane::test::MakeTempDir(folderName);
        ProjectDialogServices() = {};
        ProjectViewDialogServices() = {};
    }
    void TearDown() override {
        listener.Stop();
        corvane::win::SetShellOpenCommand("");
        ProjectDialogServices() = {};
        ProjectViewDialogServices() = {};
        ShellStartup::TearDown();
        SetWorkspaceViewFactory(corvane::shell::kWorkspaceProjectView, {});
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    // ---- Files ----
    std::string Path(const std::string& relative) const { return folder + "/" + relative; }
    void Write(const std::string& relative, const std::string& bytes) {
        const fs::path path = Path(relative);
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(corvane::test::WriteFile(path.string(), bytes));
    }

    // A project file written by the studio's project document: the files (made on disk first)
    // in folders of the Files folder named after their relative directories, the Files folder
    // and the folders not named in collapsed saved open. The project's path.
    std::string WriteProject(const std::string& name, const std::vector<ProjectFile>& files,
                             const std::set<std::string>& collapsed = {}) {
        const std::string path = Path(name);
        CProjectDocument document;
        EXPECT_EQ(document.NewProject(path.c_str()), 1);
        document.GetFilesFolder()->SetFolderFlags(kFolderExpanded, TRUE);
        for (const ProjectFile& file : files) {
            Write(file.relative, file.bytes);
            CProjectItemFolder* target = document.GetFilesFolder();
            const fs::path relative(file.relative);
            for (const auto& part : relative.parent_path()) {
                CProjectItem* existing = target->FindByName(part.string().c_str(), FALSE);
                if (existing == nullptr || !existing->IsFolder()) {
                    existing = target->AddFolder(part.string().c_str(), 0, 0);
                    static_cast<CProjectItemFolder*>(existing)->SetFolderFlags(
                        kFolderExpanded, collapsed.count(part.string()) == 0);
                }
                target = static_cast<CProjectItemFolder*>(existing);
            }
            EXPECT_NE(document.AddFileToProject(target, Path(file.relative).c_str()), nullptr)
                << file.relative;
        }
        EXPECT_EQ(document.Save(), 0);
        EXPECT_EQ(document.Close(), 0);
        return path;
    }

    // ---- The tree ----
    CCheckTreeCtrl& Tree() { return view->GetTree(); }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    std::string Label(HTREEITEM h) { return Tree().GetItemText(h).GetString(); }
    // The child of a tree item (null: the first level) with that label.
    HTREEITEM Child(HTREEITEM hParent, const std::string& label) {
        HTREEITEM h = hParent != nullptr ? Tree().GetChildItem(hParent) : Tree().GetRootItem();
        for (; h != nullptr; h = Tree().GetNextSiblingItem(h)) {
            if (Label(h) == label)
                return h;
        }
        return nullptr;
    }
    // The tree item by labels from the root item down ("Files", "web", "index.html").
    HTREEITEM At(std::vector<std::string> labels) {
        HTREEITEM h = Tree().GetRootItem();
        for (const std::string& label : labels) {
            if (h == nullptr)
                return nullptr;
            h = Child(h, label);
        }
        return h;
    }
    std::vector<std::string> Labels(HTREEITEM hParent) {
        std::vector<std::string> labels;
        HTREEITEM h = hParent != nullptr ? Tree().GetChildItem(hParent) : Tree().GetRootItem();
        for (; h != nullptr; h = Tree().GetNextSiblingItem(h))
            labels.push_back(Label(h));
        return labels;
    }
    bool Expanded(HTREEITEM h) {
        return (Tree().GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }
    int Image(HTREEITEM h) {
        int image = -1;
        int selected = -1;
        Tree().GetItemImage(h, image, selected);
        return image;
    }
    std::set<std::string> Selected() { return itemviewtest::SelectedTexts(Tree()); }
    void Select(const std::vector<HTREEITEM>& items) {
        itemviewtest::SelectTreeItems(Tree(), items);
    }

    // ---- The opener's stand-in ----
    // Names a script as the desktop's opener that writes each start into a log.
    std::string UseRecordingOpener() {
        const std::string script = Path("opener.sh");
        Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$0.log\"\n");
        fs::permissions(script, fs::perms::owner_all);
        corvane::win::SetShellOpenCommand(script);
        return script + ".log";
    }

    // ---- Modal answers ----
    static void ExpectAnswer(corvane::modal::Kind kind, std::string pattern,
                             std::function<int(const corvane::modal::Request&)> answer) {
        corvane::modal::Expectation expectation;
        expectation.kind = kind;
        expectation.pattern = std::move(pattern);
        expectation.answer.callback = std::move(answer);
        corvane::modal::Expect(expectation);
    }
    // The message boxes shown, texts with their flags.
    static std::vector<corvane::modal::Record> Boxes(const std::string& pattern) {
        std::vector<corvane::modal::Record> out;
        for (const corvane::modal::Record& record : corvane::modal::Records()) {
            if (record.kind == corvane::modal::Kind::kMessageBox &&
                record.text.find(pattern) != std::string::npos)
                out.push_back(record);
        }
        return out;
    }

    CMainFrame* frame = nullptr;
    CZeltaWorkspaceWnd* workspace = nullptr;
    CProjectView* view = nullptr;
    std::string folder;
    BroadcastListener listener;
};

}  // namespace projectviewtest
