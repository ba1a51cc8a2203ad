#pragma once
// The studio as the benchmarks that open the generated application file through it need it: a
// settings folder of the run's own, an offscreen Qt application, the generated file saved as the
// studio saves it, and the application with its main frame and templates; all taken down, and
// the folder removed, at the end. Each program is one source file, so everything is inline.

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/action_file_generator.h"
#include "platform/afx/document.h"
#include "storage/disk_file.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"

namespace bench {

// The generated file of so many actions saved as the studio saves it; its size, 0 when it could
// not be written.
inline size_t WriteGeneratedFile(const std::string& path, int actions = kGeneratedActions) {
    std::unique_ptr<TZeltaFile> file(NewGeneratedApplicationFile(actions));
    TDataFile out;
    const CText name(path.c_str());
    if (out.Open(&name, TDiskFile::kModeWrite) != kStorageOk ||
        file->Save(&out, false, true) != kStorageOk) {
        out.Close();
        return 0;
    }
    out.Close();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size_t(size);
}

class StudioForBench {
public:
    // registerWindows links the windows the run's templates name, before the application is made.
    StudioForBench(const char* program, char* argv0, const std::function<void()>& registerWindows,
                   bool showFrame)
        : home_((std::filesystem::temp_directory_path() /
                 (std::string(program) + "-" + std::to_string(getpid())))
                    .string()),
          qt_(Prepare(home_, argv0), argv_) {
        path_ = home_ + "/generated.zaf";
        const size_t size = WriteGeneratedFile(path_);
        std::printf("application file: %d actions, %zu bytes\n", kGeneratedActions, size);
        if (size == 0) {
            std::fprintf(stderr, "%s: the generated file could not be written\n", program);
            return;
        }
        RegisterRegistryStrings();
        RegisterShellResources();
        registerWindows();
        app_ = std::make_unique<CAdminApplication>();
        frame_ = new CMainFrame;
        if (!frame_->LoadFrame(IDR_MAINFRAME, 0x00CF8000, nullptr, nullptr)) {
            std::fprintf(stderr, "%s: the main frame could not be made\n", program);
            frame_ = nullptr;
            return;
        }
        if (showFrame)
            frame_->ShowWindow(SW_SHOW);
        app_->m_pMainWnd = frame_;
        app_->CreateDocumentTemplates();
    }
    ~StudioForBench() {
        if (frame_ != nullptr)
            frame_->DestroyWindow();
        if (app_ != nullptr) {
            app_->m_pMainWnd = nullptr;
            app_->ExitInstance();
            app_.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    bool Ready() const { return frame_ != nullptr; }
    CAdminApplication* Application() const { return app_.get(); }
    const std::string& FilePath() const { return path_; }

private:
    // The settings folder and the offscreen platform come before Qt starts.
    static int& Prepare(const std::string& home, char* argv0) {
        std::filesystem::create_directories(home);
        // The run neither reads nor writes the user's own settings.
        setenv("CORVANE_HOME", home.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        argv_[0] = argv0;
        return argc_;
    }

    inline static int argc_ = 1;
    inline static char* argv_[2] = {nullptr, nullptr};
    std::string home_;
    QApplication qt_;
    std::string path_;
    std::unique_ptr<CAdminApplication> app_;
    CMainFrame* frame_ = nullptr;
};

}  // namespace bench
