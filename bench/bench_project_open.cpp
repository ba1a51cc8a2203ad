// Speed of opening a project of 5,000 files in 100 folders (its .zep written by the studio's own
// project document, half of the folders saved open) into the Project tab offscreen, until the
// tree shows the saved expansion; beside a floor in the same run: a plain pass over the .zep's
// lines, one open of each listed file, and 5,000 insertions with the same texts (under the same
// 100 folders, the same ones expanded) into a bare QTreeView over a QStandardItemModel. In
// alternating repetitions, the median ratio set against its goal. Closing the project between
// opens is left out of the timing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/afx/wnd.h"
#include "platform/win32/messages.h"
#include "studio/shell/admin_app.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/project_view.h"

namespace {

constexpr int kRepetitions = 9;
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 50;

struct Project {
    std::string folder;
    std::string path;  // the .zep
    // Every file and the folder it lies in; which folders were saved open.
    std::vector<std::string> files;
    std::vector<std::string> folderNames;
    std::vector<bool> folderOpen;
};

Project& TheProject() {
    static Project project;
    return project;
}

struct Studio {
    std::unique_ptr<CAdminApplication> app;
    CWnd host;
    std::unique_ptr<CProjectView> view;
};

Studio*& StudioInstance() {
    static Studio* studio = nullptr;
    return studio;
}

std::string FolderName(int folder) {
    char name[32];
    std::snprintf(name, sizeof name, "folder%03d", folder);
    return name;
}

std::string FileName(int folder, int file) {
    char name[48];
    std::snprintf(name, sizeof name, "page%03d_%02d.html", folder, file);
    return name;
}

// The files on disk and the project over them, saved by the studio's project document.
bool WriteProject() {
    Project& project = TheProject();
    project.folder = (std::filesystem::temp_directory_path() /
                      ("bench_project_open-" + std::to_string(getpid())))
                         .string();
    std::filesystem::create_directories(project.folder);
    project.path = project.folder + "/big.zep";
    CProjectDocument document;
    if (document.NewProject(project.path.c_str()) != 1)
        return false;
    document.GetFilesFolder()->SetFolderFlags(kFolderExpanded, TRUE);
    for (int f = 0; f < kFolders; ++f) {
        const std::string name = FolderName(f);
        const bool open = f % 2 == 0;
        project.folderNames.push_back(name);
        project.folderOpen.push_back(open);
        std::filesystem::create_directories(project.folder + "/" + name);
        CProjectItemFolder* folder = document.GetFilesFolder()->AddFolder(name.c_str(), 0, 0);
        folder->SetFolderFlags(kFolderExpanded, open ? TRUE : FALSE);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::string path = project.folder + "/" + name + "/" + FileName(f, i);
            std::ofstream(path) << "<p>" << i << "</p>\n";
            project.files.push_back(path);
            if (document.AddFileToProject(folder, path.c_str()) == nullptr)
                return false;
        }
    }
    return document.Save() == 0 && document.Close() == 0;
}

bool PrepareStudio() {
    StudioInstance() = new Studio;
    Studio& studio = *StudioInstance();
    studio.app = std::make_unique<CAdminApplication>();
    if (!studio.host.CreateEx(0, nullptr, "Host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 600, nullptr,
                              nullptr))
        return false;
    studio.view = std::make_unique<CProjectView>();
    return studio.view->CreateInWorkspace(nullptr, &studio.host, kProjectViewId) != FALSE;
}

// The subject: the Project tab opens the project; the tree then shows the saved expansion.
void BM_OpenProject(benchmark::State& state) {
    CProjectView& view = *StudioInstance()->view;
    const std::string& path = TheProject().path;
    for (auto _ : state) {
        if (view.OpenProjectFile(path.c_str(), TRUE) != 1) {
            state.SkipWithError("the project did not open");
            break;
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(view.GetTree().GetCount());
        view.CloseProject(FALSE, TRUE);
        corvane::win::PumpMessages();
        state.ResumeTiming();
    }
}

// The floor: the lines read, each file opened once, the same texts in a bare tree.
void BM_Floor(benchmark::State& state) {
    const Project& project = TheProject();
    for (auto _ : state) {
        std::ifstream in(project.path);
        size_t bytes = 0;
        for (std::string line; std::getline(in, line);)
            bytes += line.size();
        benchmark::DoNotOptimize(bytes);
        for (const std::string& file : project.files) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            if (fd >= 0)
                ::close(fd);
        }
        QStandardItemModel model;
        auto* root = new QStandardItem(QStringLiteral("big Project"));
        model.appendRow(root);
        auto* files = new QStandardItem(QStringLiteral("Files"));
        root->appendRow(files);
        for (const char* name : {"Presentation Pages", "Data Sources", "Objects", "Sites"})
            root->appendRow(new QStandardItem(QString::fromLatin1(name)));
        QTreeView tree;
        tree.setModel(&model);
        std::vector<QStandardItem*> folders;
        for (int f = 0; f < kFolders; ++f) {
            auto* folder = new QStandardItem(QString::fromStdString(project.folderNames[f]));
            files->appendRow(folder);
            folders.push_back(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                folder->appendRow(new QStandardItem(QString::fromStdString(FileName(f, i))));
        }
        tree.expand(model.indexFromItem(root));
        tree.expand(model.indexFromItem(files));
        for (int f = 0; f < kFolders; ++f) {
            if (project.folderOpen[f])
                tree.expand(model.indexFromItem(folders[f]));
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication qt(qtArgc, qtArgv);
    // File pictures come from the desktop's icon theme, as on a user's machine.
    if (!QIcon::themeSearchPaths().contains("/usr/share/icons"))
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << "/usr/share/icons");
    QIcon::setThemeName("Adwaita");

    if (!PrepareStudio() || !WriteProject()) {
        std::fprintf(stderr, "bench_project_open: the project could not be made\n");
        return 1;
    }
    // The first open also checks that the tree shows what was saved.
    CProjectView& view = *StudioInstance()->view;
    if (view.OpenProjectFile(TheProject().path.c_str(), TRUE) != 1 ||
        view.GetTree().GetCount() < UINT(kFolders * (kFilesPerFolder + 1))) {
        std::fprintf(stderr, "bench_project_open: the project did not open whole\n");
        return 1;
    }
    view.CloseProject(FALSE, TRUE);
    std::printf("%d files in %d folders, half of them saved open\n", kFolders * kFilesPerFolder,
                kFolders);

    bench::RegisterRounds({{"project/open", BM_OpenProject}, {"floor/lines_opens_tree", BM_Floor}},
                          kRepetitions, 1.0);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("project open / floor", "project/open", "floor/lines_opens_tree", 2.0);
    benchmark::Shutdown();

    StudioInstance()->view->DestroyWindow();
    StudioInstance()->host.DestroyWindow();
    StudioInstance()->view.reset();
    StudioInstance()->app.reset();
    delete StudioInstance();
    std::filesystem::remove_all(TheProject().folder);
    return 0;
}
