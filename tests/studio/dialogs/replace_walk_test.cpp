// Replace All over every file of a project: a copy of the sample project with its files, an HTML
// page and a text file, a marker planted in texts the walk changes, one file read-only so that
// its check-out is refused. The saved files pass xmllint and read back with the replacements,
// the refused file and the files without a match stay closed and byte-identical, and the count
// is the number of matches replaced.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "studio/dialogs/replace_fixture.h"
#include "studio/dialogs/walk_examples.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_methods_view.h"
#include "support/child_process.h"

namespace modal = corvane::modal;

namespace {

using corvane::test::kWalkExampleFiles;
using corvane::test::PlantAfter;

class ReplaceWalkStudio : public ReplaceStudio {
protected:
    void SetUp() override {
        ReplaceStudio::SetUp();
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
            .SetDword("GeneralOptions", "UnresolvedWarn", 0);
        for (const char* name : kWalkExampleFiles) {
            std::string text = Example(name);
            const std::string file(name);
            if (file == "properties.zaf") {
                PlantAfter(text, "Title=\"Properties", " Qz7mark");
                PlantAfter(text, "<Comments>Remembers", " Qz7mark");
                PlantAfter(text, "<Comments>Chooses what", " Qz7mark and Qz7markx");
            } else if (file == "catalogue.zaf") {
                PlantAfter(text, "<Comments>Lists the", " Qz7mark");
            } else if (file == "two_classes.zcf") {
                PlantAfter(text, "<Comments>How many", " Qz7mark");
            }
            paths.push_back(folder + "/" + name);
            ASSERT_TRUE(corvane::test::WriteFile(paths.back(), text));
        }
        paths.push_back(folder + "/page.html");
        ASSERT_TRUE(corvane::test::WriteFile(
            paths.back(), "<html>\r\n<body>\r\n<p>Qz7mark here,\r\nQz7mark there</p>\r\n</body>\r\n</html>\r\n"));
        paths.push_back(folder + "/notes.txt");
        ASSERT_TRUE(corvane::test::WriteFile(paths.back(), "Qz7mark\r\n"));
        std::string project = Example("sample.zep");
        PlantAfter(project, "SOURCE=:two_classes.zcf\r\n#End Source File\r\n",
                   "#Begin Source File\r\nSOURCE=:page.html\r\n#End Source File\r\n"
                   "#Begin Source File\r\nSOURCE=:notes.txt\r\n#End Source File\r\n");
        ASSERT_TRUE(corvane::test::WriteFile(folder + "/sample.zep", project));
        // The check-out of this one is refused.
        chmod((folder + "/catalogue.zaf").c_str(), 0444);
        for (const std::string& path : paths)
            before[path] = corvane::test::ReadFile(path);
        ASSERT_TRUE(frame->OpenProject((folder + "/sample.zep").c_str()));
        QApplication::processEvents();
    }
    std::vector<std::string> OpenDocuments() {
        std::vector<std::string> open;
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                open.push_back(Normal(pTemplate->GetNextDoc(d)->GetPathName().GetString()));
        }
        std::sort(open.begin(), open.end());
        return open;
    }
    // Saves every modified document, as Save All does.
    void SaveAll() {
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;) {
                CDocument* doc = pTemplate->GetNextDoc(d);
                if (doc->IsModified()) {
                    EXPECT_TRUE(doc->OnSaveDocument(doc->GetPathName())) << doc->GetPathName();
                }
            }
        }
    }
    void StartReplace(const char* pattern, const char* replacement, bool regex) {
        OpenDialog();
        Choose(R::IDC_ALL_FILES);
        Choose(R::IDC_START_AT_TOP, true);
        Choose(R::IDC_MATCH_CASE, true);
        Choose(R::IDC_REGULAR_EXPRESSION, regex);
        Type(R::IDC_FIND_TEXT, pattern);
        Type(R::IDC_REPLACE_TEXT, replacement);
    }

    // The open document of the file, or null.
    CDocument* OpenDocument(const std::string& path) {
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;) {
                CDocument* doc = pTemplate->GetNextDoc(d);
                if (Normal(doc->GetPathName().GetString()) == path)
                    return doc;
            }
        }
        return nullptr;
    }
    // A message box expected with the pattern, answered OK; the main frame's disk check as it
    // stood while the box was up goes to the list.
    void ExpectNotingDiskCheck(const char* pattern, std::vector<BOOL>* seen) {
        modal::Expectation e;
        e.kind = modal::Kind::kMessageBox;
        e.pattern = pattern;
        e.answer.callback = [this, seen](const modal::Request&) {
            seen->push_back(frame->IsDiskCheckOn());
            return IDOK;
        };
        modal::Expect(std::move(e));
    }

    std::vector<std::string> paths;
    std::map<std::string, std::string> before;
};

TEST_F(ReplaceWalkStudio, ReplacesInEveryFileItMayChange) {
    Open(folder + "/new_record.zaf");
    const std::string openFirst = folder + "/new_record.zaf";
    int planted = 0;
    for (const std::string& path : paths)
        if (path != folder + "/catalogue.zaf")
            planted += Occurrences(before[path], "Qz7mark");
    ASSERT_EQ(planted, 8);
    StartReplace("Qz7mark", "Rp4done", false);
    modal::ExpectMessageBox("Are you sure", IDYES);
    modal::ExpectMessageBox("read-only", IDOK);
    modal::ExpectMessageBox("", IDOK);
    const std::vector<std::string> said = Click(R::IDC_REPLACE_ALL);
    EXPECT_TRUE(modal::VerifyAndClear());
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "8 occurrences have been replaced.");

    // Files with a replacement stay open and modified, and so does the refused one, which held a
    // match; the others were closed again, the one open before stays open.
    const std::vector<std::string> changed = {folder + "/notes.txt", folder + "/page.html",
                                              folder + "/properties.zaf",
                                              folder + "/two_classes.zcf"};
    std::vector<std::string> expectedOpen = changed;
    expectedOpen.push_back(openFirst);
    expectedOpen.push_back(folder + "/catalogue.zaf");
    std::sort(expectedOpen.begin(), expectedOpen.end());
    EXPECT_EQ(OpenDocuments(), expectedOpen);
    SaveAll();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string now = corvane::test::ReadFile(path);
        if (std::find(changed.begin(), changed.end(), path) == changed.end()) {
            EXPECT_EQ(now, before[path]);
            continue;
        }
        EXPECT_EQ(Occurrences(now, "Qz7mark"), 0);
        EXPECT_EQ(Occurrences(now, "Rp4done"), Occurrences(before[path], "Qz7mark"));
        if (path.size() > 4 && (path.ends_with(".zaf") || path.ends_with(".zcf"))) {
            std::string out;
            EXPECT_EQ(corvane::test::RunCommand("xmllint --noout " + corvane::test::Quoted(path),
                                                &out),
                      0)
                << out;
        }
    }
    // Read back by the studio itself.
    std::unique_ptr<TZeltaFile> reread = Read(folder + "/properties.zaf");
    CText title;
    ASSERT_EQ(reread->GetPropertyText(title, 11), TZeltaFile::kPropertyFound);
    EXPECT_NE(std::string(title.GetString()).find("Rp4done"), std::string::npos);
}

TEST_F(ReplaceWalkStudio, PatternsThatMatchEmptyTextsEndInTheProjectsTextFiles) {
    chmod((folder + "/catalogue.zaf").c_str(), 0644);
    for (const char* pattern : {"x*", "^", "$"}) {
        SCOPED_TRACE(pattern);
        StartReplace(pattern, "", true);
        modal::ExpectMessageBox("Are you sure", IDYES);
        modal::ExpectMessageBox("occurrences have been replaced", IDOK);
        Click(R::IDC_REPLACE_ALL);
        EXPECT_TRUE(modal::VerifyAndClear());
        CloseDialog();
        CRichEditView* notes = TextView(folder + "/notes.txt");
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(Text(notes), "Qz7mark\r");
    }
}

TEST_F(ReplaceWalkStudio, ReplaceStepsThroughTheProjectPassingTheRefusedFile) {
    StartReplace("Qz7mark", "Rp4done", false);
    // The read-only file says so once; the walk ends with the end message.
    modal::ExpectMessageBox("read-only", IDOK);
    modal::ExpectMessageBox("Finished searching", IDOK);
    int presses = 0;
    while (modal::PendingExpectations() > 0 && presses < 30) {
        Click(R::IDC_REPLACE);
        ++presses;
    }
    EXPECT_TRUE(modal::VerifyAndClear());
    // Nine matches each shown once, eight of them replaced, and the press that ended it.
    EXPECT_EQ(presses, 10);
    SaveAll();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string now = corvane::test::ReadFile(path);
        if (path == folder + "/catalogue.zaf") {
            EXPECT_EQ(now, before[path]);
            continue;
        }
        EXPECT_EQ(Occurrences(now, "Qz7mark"), 0);
        EXPECT_EQ(Occurrences(now, "Rp4done"), Occurrences(before[path], "Qz7mark"));
    }
}

// A class-file method whose name holds the text is renamed through the class file's methods view,
// by Replace All and by Replace pressed match after match; the view's row shows the new name and
// the saved file keeps it.
TEST_F(ReplaceWalkStudio, AMethodWhoseNameMatchesIsRenamed) {
    // Committing a read-only file's actions asks for its check-out: not this test's business.
    chmod((folder + "/catalogue.zaf").c_str(), 0644);
    const std::string classFile = folder + "/two_classes.zcf";
    std::string text = before[classFile];
    for (size_t at; (at = text.find("Total")) != std::string::npos;)
        text.replace(at, 5, "Qz5sum");
    ASSERT_TRUE(corvane::test::WriteFile(classFile, text));
    struct Case {
        bool all;
        const char* find;
        const char* replacement;
        const char* name;  // the method's name afterwards
        const char* said;  // the message that ends the run
    };
    // The cases follow each other on the same file, each renaming what the one before left.
    const Case cases[] = {
        // The first press finds the name, the second renames and searches on to the end.
        {false, "Qz5sum", "Overall", "Overall", "Finished searching"},
        {true, "Overall", "GrandQz5sum", "GrandQz5sum", "1 occurrences have been replaced."},
        // A name the class has already: the method keeps its own.
        {true, "GrandQz5sum", "Add", "GrandQz5sum", "The text was not found."},
    };
    std::string nameBefore = "Qz5sum";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " -> " + c.replacement);
        StartReplace(c.find, c.replacement, false);
        if (c.all) {
            modal::ExpectMessageBox("Are you sure", IDYES);
            modal::ExpectMessageBox(c.said, IDOK);
            Click(R::IDC_REPLACE_ALL);
        } else {
            modal::ExpectMessageBox(c.said, IDOK);
            Click(R::IDC_REPLACE);
            Click(R::IDC_REPLACE);
        }
        EXPECT_TRUE(modal::VerifyAndClear());
        CloseDialog();
        const bool renamed = nameBefore != c.name;
        auto* document = dynamic_cast<CZCFDocument*>(OpenDocument(classFile));
        if (!renamed && document == nullptr)
            continue;  // opened by the walk, unchanged and closed again
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->IsModified() != FALSE, renamed);
        auto* methods = dynamic_cast<CZCFMethodsView*>(document->GetMethodsView());
        ASSERT_NE(methods, nullptr);
        const std::vector<CString> rows = methods->GetTreeCtrl().RowNames();
        EXPECT_NE(std::find(rows.begin(), rows.end(), CString(c.name)), rows.end());
        EXPECT_NE(methods->FindMethodDef(c.name), nullptr);
        SaveAll();
        const std::string saved = corvane::test::ReadFile(classFile);
        EXPECT_NE(saved.find("<Name>" + std::string(c.name) + "</Name>"), std::string::npos);
        if (renamed) {
            EXPECT_EQ(saved.find("<Name>" + nameBefore + "</Name>"), std::string::npos);
        }
        std::string out;
        EXPECT_EQ(
            corvane::test::RunCommand("xmllint --noout " + corvane::test::Quoted(classFile), &out),
            0)
            << out;
        nameBefore = c.name;
    }
}

// The main frame's check of files changed on disk is off while Replace and Replace All change
// documents (their closing messages are shown meanwhile) and is as it was afterwards.
TEST_F(ReplaceWalkStudio, TheDiskCheckIsHeldOffWhileReplacing) {
    chmod((folder + "/catalogue.zaf").c_str(), 0644);
    for (const BOOL initial : {TRUE, FALSE}) {
        for (const bool all : {true, false}) {
            SCOPED_TRACE(std::string(all ? "Replace All" : "Replace") +
                         (initial ? ", on" : ", off"));
            frame->SetDiskCheck(initial);
            // One match, in the HTML page; replaced by itself, it is there for every round.
            StartReplace("there</p>", "there</p>", false);
            std::vector<BOOL> seen;
            if (all) {
                modal::ExpectMessageBox("Are you sure", IDYES);
                ExpectNotingDiskCheck("1 occurrences have been replaced.", &seen);
                Click(R::IDC_REPLACE_ALL);
            } else {
                // The first press finds the match; the second replaces it and searches on to the
                // end.
                Click(R::IDC_REPLACE);
                EXPECT_TRUE(dialog->WasFound());
                ExpectNotingDiskCheck("Finished searching", &seen);
                Click(R::IDC_REPLACE);
            }
            EXPECT_TRUE(modal::VerifyAndClear());
            EXPECT_EQ(seen, std::vector<BOOL>{FALSE});
            EXPECT_EQ(frame->IsDiskCheckOn(), initial);
            CloseDialog();
        }
    }
    frame->SetDiskCheck(TRUE);
}

}  // namespace
