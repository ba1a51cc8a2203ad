// Find Next through every file of a project: a copy of the sample project with its files and an
// HTML page, patterns planted in property texts only. Each press shows the next match where it
// is edited; a whole walk shows as many matches as python's re counts in those texts; the walk
// changes no file and leaves open only the documents that were open before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/afx/doc_template.h"
#include "platform/afx/rich_edit_view.h"
#include "platform/win32/modal_service.h"
#include "studio/dialogs/core/find_rules.h"
#include "studio/dialogs/find_fixture.h"
#include "studio/dialogs/walk_examples.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

namespace modal = corvane::modal;
using F = CFindDialog;

namespace {

using corvane::test::kWalkExampleFiles;
using corvane::test::PlantAfter;

// How many matches python's re finds in the texts and attribute values of the XML files and in
// the other files' whole text.
int PythonCount(const std::vector<std::string>& files, const std::string& pattern, bool regex,
                bool matchCase) {
    std::string command =
        "python3 -c \"\n"
        "import re, sys, xml.etree.ElementTree as ET\n"
        "pattern, regex, case = sys.argv[1], sys.argv[2] == '1', sys.argv[3] == '1'\n"
        "p = re.compile(pattern if regex else re.escape(pattern), 0 if case else re.I)\n"
        "n = 0\n"
        "for f in sys.argv[4:]:\n"
        "    if f.endswith(('.zaf', '.zcf')):\n"
        "        for e in ET.parse(f).iter():\n"
        "            texts = [e.text or ''] + list(e.attrib.values())\n"
        "            n += sum(len(p.findall(t)) for t in texts)\n"
        "    else:\n"
        "        n += len(p.findall(open(f, encoding='latin-1').read()))\n"
        "print(n)\n"
        "\" '" +
        pattern + "' " + (regex ? "1" : "0") + " " + (matchCase ? "1" : "0");
    for (const std::string& file : files)
        command += " '" + file + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out.empty() ? -1 : std::stoi(out);
}

class FindWalkStudio : public FindStudio {
protected:
    void SetUp() override {
        FindStudio::SetUp();
        // Text files open in the studio's own editor, not in the desktop's program.
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).SetDword("GeneralOptions", "", 1);
        // The copied project leaves some of its files out on purpose: no warning about them.
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
            .SetDword("GeneralOptions", "UnresolvedWarn", 0);
        for (const char* name : kWalkExampleFiles) {
            std::string text = Example(name);
            const std::string file(name);
            if (file == "properties.zaf") {
                PlantAfter(text, "Title=\"Properties", " Qz7mark");
                PlantAfter(text, "<Comments>Orders of the sample", " QZ7MARK");
                PlantAfter(text, "<Comments>Remembers", " Qz7mark");
                PlantAfter(text, "<Comments>Chooses what", " qz7mark and Qz7markx");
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
            paths.back(), "<html>\r\n<body>\r\n<p>Qz7mark here,\r\nQZ7MARK there</p>\r\n</body>\r\n</html>\r\n"));
        std::string project = Example("sample.zep");
        PlantAfter(project, "SOURCE=:two_classes.zcf\r\n#End Source File\r\n",
                   "#Begin Source File\r\nSOURCE=:page.html\r\n#End Source File\r\n");
        ASSERT_TRUE(corvane::test::WriteFile(folder + "/sample.zep", project));
        for (const std::string& path : paths)
            before[path] = corvane::test::ReadFile(path);
        ASSERT_TRUE(frame->OpenProject((folder + "/sample.zep").c_str()));
        QApplication::processEvents();
    }
    // The paths of the open documents, sorted.
    std::vector<std::string> OpenDocuments() {
        std::vector<std::string> open;
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                open.emplace_back(pTemplate->GetNextDoc(d)->GetPathName().GetString());
        }
        std::sort(open.begin(), open.end());
        return open;
    }
    // The selected text of the open text document of the path.
    std::string SelectedText(const CString& path) {
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;) {
                CDocument* document = pTemplate->GetNextDoc(d);
                if (document->GetPathName() != path)
                    continue;
                POSITION v = document->GetFirstViewPosition();
                auto* view = v != nullptr ? dynamic_cast<CRichEditView*>(document->GetNextView(v))
                                          : nullptr;
                return view != nullptr ? std::string(view->GetRichEditCtrl().GetSelText()) : "";
            }
        }
        return "<not open>";
    }
    void StartWalk(const char* pattern, bool regex, bool matchCase) {
        OpenDialog();
        Check(F::IDC_ALL_FILES, true);
        Click(F::IDC_ALL_FILES);
        Check(F::IDC_START_AT_TOP, true);
        Click(F::IDC_START_AT_TOP);
        Check(F::IDC_REGULAR_EXPRESSION, regex);
        Check(F::IDC_MATCH_CASE, matchCase);
        Type(pattern);
    }
    // One press: false when it ended the search.
    bool Press() {
        modal::ExpectMessageBox("Finished searching", IDOK);
        const std::vector<std::string> texts = FindNext();
        const bool ended = modal::PendingExpectations() == 0;
        if (!ended) {
            // The press found a match: the end it was ready for did not come.
            corvane::test::CollectModalFailures unused;
            modal::VerifyAndClear();
        }
        EXPECT_LE(texts.size(), ended ? 1u : 0u);
        return !ended;
    }
    // "file|action|id|start+length" of the last match.
    std::string Place() {
        CString path = dialog->GetSearchedPath();
        std::string file(path.GetString());
        file = file.substr(file.find_last_of("/\\") + 1);
        const CActionMatch& match = dialog->GetMatch();
        CActionItem* item = dialog->GetLastMatchedItem();
        return file + "|" + (item != nullptr ? item->GetName().GetString() : "") + "|" +
               std::to_string(match.GetPropertyId()) + "|" + std::to_string(match.GetStart()) +
               "+" + std::to_string(match.GetLength());
    }

    std::vector<std::string> paths;
    std::map<std::string, std::string> before;
};

TEST_F(FindWalkStudio, ShowsEachMatchWhereItIsEdited) {
    Open(folder + "/catalogue.zaf");
    const std::vector<std::string> openBefore = OpenDocuments();
    StartWalk("Qz7mark", false, true);
    // The project's files in the order of its tree, which sorts them by name; an application
    // file's own texts first, then its actions; a class file's method texts; a text file's
    // positions count a line break once.
    const std::vector<std::string> expected = {
        "catalogue.zaf|ListProducts|2|10+7", "page.html||0|17+7",
        "properties.zaf||11|11+7",           "properties.zaf|Remember|2|10+7",
        "properties.zaf|AnyOrders|2|25+7",   "two_classes.zcf||303|9+7",
    };
    std::vector<std::string> shown;
    while (shown.size() <= expected.size() && Press()) {
        shown.push_back(Place());
        SCOPED_TRACE(shown.back());
        const int id = dialog->GetMatch().GetPropertyId();
        if (id == 2 || (id >= 11 && id <= 14) || id == 300) {
            EXPECT_TRUE(frame->IsPropertyWindowVisible());
        }
        if (shown.back().rfind("page.html", 0) == 0) {
            EXPECT_EQ(SelectedText(dialog->GetSearchedPath()), "Qz7mark");
        }
    }
    EXPECT_EQ(shown, expected);
    for (const std::string& path : paths)
        EXPECT_EQ(corvane::test::ReadFile(path), before[path]) << path;
    EXPECT_EQ(OpenDocuments(), openBefore);
}

TEST_F(FindWalkStudio, AWholeWalkShowsEveryPlantedMatch) {
    struct Case {
        const char* pattern;
        bool regex;
        bool matchCase;
    };
    const Case cases[] = {
        {"Qz7mark", false, true},
        {"qz7MARK", false, false},
        {"Qz7mark[a-z]", true, true},
        {"q[z]7MARK", true, false},
    };
    const std::vector<std::string> openBefore = OpenDocuments();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const int expected = PythonCount(paths, c.pattern, c.regex, c.matchCase);
        ASSERT_GT(expected, 0);
        StartWalk(c.pattern, c.regex, c.matchCase);
        int shown = 0;
        while (Press() && shown <= expected)
            ++shown;
        EXPECT_EQ(shown, expected);
        for (const std::string& path : paths)
            EXPECT_EQ(corvane::test::ReadFile(path), before[path]) << path;
        EXPECT_EQ(OpenDocuments(), openBefore);
    }
}

}  // namespace
