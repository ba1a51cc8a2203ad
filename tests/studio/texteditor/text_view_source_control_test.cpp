// A text file under source control through the real client, server and folder provider, checked
// in and so read-only, opened in the text-file view: the first keystroke asks to check it out;
// No refuses the keystroke, Yes checks the file out and the keystroke goes in.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/afx/doc_template.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "platform/win32/modal_service.h"
#include "studio/assembled_studio.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/text_document.h"
#include "studio/texteditor/text_edit_view.h"
#include "studio/workspace/source_control.h"
#include "support/scc_scripting.h"

namespace {

constexpr const char* kProvider = "Corvane Folder Provider";

// Looks at the owner's write bit rather than trying to open the file, so the answer does not
// depend on the rights of whoever runs the test. A path that stat cannot read counts as not
// writable.
bool IsWritable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

// BeforeStart puts the registry, COM and the folder provider in place. A test then calls
// CheckedInPage for a read-only page, Open for its view and Type for the keystrokes. The client
// pointer is borrowed from the frame and stays null until CheckedInPage has run.
class TextViewSourceControl : public AssembledStudioTest {
protected:
    TextViewSourceControl() : AssembledStudioTest("sccedit") {}

    void BeforeStart() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Set only after CoInitializeEx succeeded: a failed assertion above returns early, and
        // TearDown then leaves COM alone instead of undoing a start that never happened.
        comStarted = true;
        ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        // Replaces the factory for the source-control part with one that makes the real client;
        // CheckedInPage relies on this when it casts the frame's part to CSourceControl.
        corvane::shell::Parts().createSourceControl = [] {
            return std::make_unique<CSourceControl>(SRCCTL_MODULE);
        };
    }
    // The base teardown runs while COM is still up. CoUninitialize comes last, and once, to
    // balance the one successful CoInitializeEx.
    void TearDown() override {
        AssembledStudioTest::TearDown();
        if (comStarted) {
            CoFreeUnusedLibraries();
            CoUninitialize();
        }
    }

    // A project bound to a provider project whose one page is added and checked in.
    std::string CheckedInPage() {
        client = dynamic_cast<CSourceControl*>(frame->GetSourceControl());
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. The
        // empty string returned on failure is what the test asserts on.
        EXPECT_NE(client, nullptr);
        if (client == nullptr)
            return {};
        const std::string server = corvane::test::MakeTempDir("sccedit-server");
        const std::string project = folder + "/site.zep";
        const std::string page = folder + "/page.html";
        corvane::test::WriteFile(project, "<project/>\n");
        corvane::test::WriteFile(page, "<p>text</p>\n");
        EXPECT_EQ(frame->ConnectSourceControl(kProvider, project.c_str(), "ann", "site",
                                              server.c_str(), TRUE, FALSE, TRUE),
                  1);
        CStringList files;
        files.AddTail(project.c_str());
        files.AddTail(page.c_str());
        // One entry for each path in files, so the size 2 must change together with that list.
        std::vector<LONG> keepNone(2, 0);
        EXPECT_EQ(client->AddFiles(frame, files, nullptr, TRUE, "First version", keepNone.data(),
                                   nullptr, nullptr, nullptr),
                  0);
        // The check-in has to leave the page read-only, or the keystroke would have nothing to ask
        // about.
        EXPECT_FALSE(IsWritable(page));
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        EXPECT_TRUE(profile.SetDword("Source Control", "Checkout Prompt", 0));
        return page;
    }

    // Gives null when the template, the document or the view is missing or of another type; each
    // step guards the next because EXPECT does not stop the function.
    CTextEditView* Open(const std::string& path) {
        CDocTemplate* pTemplate = app->GetRegisteredTemplate(2);
        EXPECT_NE(pTemplate, nullptr);
        auto* doc =
            pTemplate != nullptr
                ? dynamic_cast<CTextEditDocument*>(pTemplate->OpenDocumentFile(path.c_str()))
                : nullptr;
        EXPECT_NE(doc, nullptr);
        QApplication::processEvents();
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return dynamic_cast<CTextEditView*>(pos != nullptr ? doc->GetNextView(pos) : nullptr);
    }

    // The keystrokes are handled before this returns, so a box they raise must be expected before
    // the call, and the text can be read straight after it.
    static void Type(CTextEditView* view, const char* keys) {
        view->SetFocus();
        QApplication::processEvents();
        QTest::keyClicks(view->GetWidget(), keys);
        QApplication::processEvents();
    }

    bool comStarted = false;
    CSourceControl* client = nullptr;
};

TEST_F(TextViewSourceControl, TheFirstKeystrokeAsksForACheckOut) {
    const std::string page = CheckedInPage();
    ASSERT_FALSE(page.empty());
    CTextEditView* view = Open(page);
    ASSERT_NE(view, nullptr);
    view->SetSel(0, 0);
    // Taken from the view, not from the string written to the file, so the comparisons below do
    // not depend on how the view holds line ends.
    const std::string loaded = view->GetViewText().GetString();

    corvane::modal::ExpectMessageBox("is under source code control", IDNO);
    Type(view, "x");
    // Settles the first box before the second is queued, so each keystroke answers for its own
    // box.
    corvane::modal::VerifyAndClear();
    EXPECT_EQ(std::string(view->GetViewText().GetString()), loaded);
    EXPECT_FALSE(view->CanUndo());
    EXPECT_FALSE(client->IsCheckedOutByUser(page.c_str()));
    EXPECT_FALSE(IsWritable(page));

    corvane::modal::ExpectMessageBox("is under source code control", IDYES);
    // The earlier No is not remembered: the same page asks again. The caret is still at 0, so the
    // accepted letter lands in front of the loaded text.
    Type(view, "y");
    corvane::modal::VerifyAndClear();
    EXPECT_TRUE(client->IsCheckedOutByUser(page.c_str()));
    EXPECT_TRUE(IsWritable(page));
    EXPECT_EQ(std::string(view->GetViewText().GetString()), "y" + loaded);
    EXPECT_TRUE(view->CanUndo());
    // The typed letter is never saved; without the flag, closing the document has no change to ask
    // about.
    view->GetDocument()->SetModifiedFlag(FALSE);
}

}  // namespace
