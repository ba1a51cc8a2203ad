// The studio as the program assembles it: the shell's real application and main frame with the
// workspace's windows, the action editors and the stand-in views the program registers, and no
// window of a later library. What a user meets in the program is checked here, not against the
// shell's doubles.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/paths.h"
#include "platform/afx/doc_template.h"
#include "platform/core/user_prompt.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/assembled_studio.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_view.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/file_operations.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

class AssembledStudio : public AssembledStudioTest {
protected:
    AssembledStudio() : AssembledStudioTest("assembled") {}

    // The newest document of a template.
    static CDocument* LastDocument(CDocTemplate* pTemplate) {
        CDocument* last = nullptr;
        for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;)
            last = pTemplate->GetNextDoc(pos);
        return last;
    }
};

// A class file opens in the class-file window from any way in, once, and File > New makes one
// that the storage reads back as a class file.
TEST_F(AssembledStudio, ClassFilesOpenAndAreMadeInTheClassFileWindow) {
    const std::string bytes =
        corvane::test::ReadFile(corvane::test::RepositoryFolder() + "/examples/two_classes.zcf");
    ASSERT_FALSE(bytes.empty());
    const std::string path = folder + "/shop.zcf";
    ASSERT_TRUE(corvane::test::WriteFile(path, bytes));

    // Named as the command line and the recent-file list name it: in the stored form.
    const std::string stored = ToStoredPath(path);
    CDocument* pOpened = app->OpenDocumentFile(stored.c_str());
    ASSERT_NE(pOpened, nullptr);
    auto* pClassFile = dynamic_cast<CZCFDocument*>(pOpened);
    ASSERT_NE(pClassFile, nullptr);
    EXPECT_NE(pClassFile->GetClassDef(), nullptr);
    POSITION view = pOpened->GetFirstViewPosition();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<CZCFView*>(pOpened->GetNextView(view)), nullptr);
    EXPECT_EQ(app->OpenDocumentFile(stored.c_str()), pOpened);
    CString shown;
    AbbreviatePath(CString(path.c_str()), shown);
    EXPECT_STREQ(pOpened->GetTitle(), shown);
    pClassFile->SetModifiedAndRefresh(TRUE);
    corvane::modal::ExpectMessageBox("Save changes to " + path + "?", IDNO);
    EXPECT_TRUE(pClassFile->SaveModified());
    EXPECT_TRUE(corvane::modal::VerifyAndClear());

    CDocTemplate* pClassFiles = app->GetClassFileTemplate();
    ASSERT_NE(pClassFiles, nullptr);
    EXPECT_TRUE(app->OnCmdMsg(ID_FILE_NEW_CLASS_FILE, CN_COMMAND, nullptr, nullptr));
    auto* pNew = dynamic_cast<CZCFDocument*>(LastDocument(pClassFiles));
    ASSERT_NE(pNew, nullptr);
    ASSERT_NE(pNew, pClassFile);
    EXPECT_TRUE(pNew->GetPathName().IsEmpty());
    EXPECT_FALSE(pNew->IsModified());

    const std::string saved = folder + "/new.zcf";
    ASSERT_TRUE(pNew->OnSaveDocument(saved.c_str()));
    TZeltaFile model(0);
    TDataFile in;
    const CText name(saved.c_str());
    ASSERT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
    in.SetName(name);
    TQuerySpecificationServer factory;
    EXPECT_EQ(model.Load(&in, &factory, nullptr, false, true), 0);
    in.Close();
    EXPECT_EQ(model.GetKind(), TZeltaFile::kKindClass);
    ASSERT_EQ(model.GetClassList().size(), 1u);
    EXPECT_NE(model.FindClass(CText("DefaultClass")), nullptr);
}

}  // namespace
