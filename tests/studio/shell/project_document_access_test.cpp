// Application-file items of the project tree over the shell's documents: an item finds the file's
// open document and leaves it to the application, or reads the file into a document of its own.

#include <string>

#include "platform/afx/doc_template.h"
#include "storage/zelta_file.h"
#include "studio/shell/shell_fixture.h"
#include "studio/shell/zaf_document.h"
#include "studio/workspace/core/project_item.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

std::string Example(const char* name) {
    return corvane::test::RepositoryFolder() + "/examples/" + name;
}

class ProjectDocumentAccess : public ShellStartup {};

TEST_F(ProjectDocumentAccess, ItemsFindOpenDocumentsAndOwnTheOnesTheyRead) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(GetProjectDocumentAccess(), nullptr);
    const std::string folder = corvane::test::MakeTempDir("items");
    const std::string open = folder + "/open.zaf";
    const std::string closed = folder + "/closed.zaf";
    for (const std::string& path : {open, closed})
        ASSERT_TRUE(
            corvane::test::WriteFile(path, corvane::test::ReadFile(Example("every_action.zaf"))));

    auto* pOpen = dynamic_cast<CZAFDocument*>(app->OpenDocumentFile(open.c_str()));
    ASSERT_NE(pOpen, nullptr);
    CProjectItemZAF openItem(nullptr, 0);
    openItem.m_strPath = open.c_str();
    EXPECT_EQ(openItem.GetDocument(FALSE), pOpen->GetZeltaFile());
    EXPECT_EQ(openItem.GetCurrentDocument(), pOpen);
    EXPECT_FALSE(openItem.OwnsDocument());
    openItem.ReleaseDocument();  // the application's: left alone

    CProjectItemZAF closedItem(nullptr, 0);
    closedItem.m_strPath = closed.c_str();
    EXPECT_EQ(closedItem.GetDocument(FALSE), nullptr);
    TZeltaFile* model = closedItem.GetDocument(TRUE);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(closedItem.OwnsDocument());
    EXPECT_NE(closedItem.GetCurrentDocument(), pOpen);
    EXPECT_TRUE(closedItem.SaveDocument());
    closedItem.ReleaseDocument();
    EXPECT_EQ(closedItem.GetCurrentDocument(), nullptr);

    // A file that cannot be read gives no document and leaves none behind.
    CProjectItemZAF missing(nullptr, 0);
    missing.m_strPath = (folder + "/missing.zaf").c_str();
    EXPECT_EQ(missing.GetDocument(TRUE), nullptr);
    EXPECT_EQ(missing.GetCurrentDocument(), nullptr);
}

TEST_F(ProjectDocumentAccess, GoesWithTheApplication) {
    EXPECT_NE(GetProjectDocumentAccess(), nullptr);
    app.reset();
    EXPECT_EQ(GetProjectDocumentAccess(), nullptr);
    app = std::make_unique<CAdminApplication>();
}

}  // namespace
