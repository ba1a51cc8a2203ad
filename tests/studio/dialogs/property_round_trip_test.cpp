// As a user would in the program: open examples/properties.zaf, edit one property in the
// properties window, save. The saved file is well-formed and, read back by python's xml.etree,
// differs from the example only in that property.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/edit_control.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/editors/assign_editor.h"
#include "support/child_process.h"
#include "support/source_folder.h"

namespace {

using ActionGeneral = CPropertyActionGeneralPage;
using ActionDeployment = CPropertyActionDeploymentPage;
using FileGeneral = CPropertyFileGeneralPage;
using FileComments = CPropertyFileCommentsPage;
using Advanced = CPropertyFileAdvancedPage;
using Cookie = CAssignCookiePropertyPage;
namespace dlg = corvane::dialogs;

// The places where two XML files differ, one a line: the element path (an element with an ID
// shows it in brackets), then "@attribute" or "/text".
std::string XmlDifferences(const std::string& a, const std::string& b) {
    // The script sits in double quotes for the shell, so its own strings use single quotes.
    // Children are paired by position and named after the first file. Where the counts differ, the
    // walk reports "/children" once and goes no deeper, since later pairs would no longer match.
    // Text is compared without surrounding white space, so indentation does not count. A changed
    // comment of the action AnyOrders gives "ZAF/Actions/IfAction[AnyOrders]/Comments/text".
    const std::string command =
        "python3 -c \"\n"
        "import sys, xml.etree.ElementTree as ET\n"
        "out = []\n"
        "def name(e):\n"
        "    return e.tag + ('[' + e.get('ID') + ']' if e.get('ID') else '')\n"
        "def walk(x, y, path):\n"
        "    for k in sorted(set(x.attrib) | set(y.attrib)):\n"
        "        if x.get(k) != y.get(k): out.append(path + '@' + k)\n"
        "    if (x.text or '').strip() != (y.text or '').strip(): out.append(path + '/text')\n"
        "    if len(x) != len(y): out.append(path + '/children'); return\n"
        "    for c, d in zip(x, y): walk(c, d, path + '/' + name(c))\n"
        "x = ET.parse(sys.argv[1]).getroot(); y = ET.parse(sys.argv[2]).getroot()\n"
        "walk(x, y, name(x))\n"
        "print(' '.join(out))\n"
        "\" " +
        corvane::test::Quoted(a) + " " + corvane::test::Quoted(b) + " 2>&1";
    std::string out;
    // The command sends its errors to the same output, so a file that does not parse yields
    // python's message, which matches no expected difference.
    corvane::test::RunCommand(command, &out);
    // print ends its line even when nothing differs; without this, equal files would give a
    // newline instead of an empty string.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class PropertyRoundTrip : public PropertiesStudio {
protected:
    template <class Page>
    Page& P(dlg::PageType type) {
        // The page must already be in the sheet: PageOf gives null for one that is absent or of
        // another class, so callers select the entry first.
        return *PageOf<Page>(type);
    }
    void ReplaceIn(CPropertyPage& page, UINT id, const char* text) {
        // The range 0 to -1 selects the whole text, so the first key typed replaces it.
        Control(page, id).SendMessage(EM_SETSEL, 0, -1);
        Type(page, id, text);
    }
};

TEST_F(PropertyRoundTrip, ASavedEditChangesOnlyItsProperty) {
    struct Case {
        const char* what;
        std::function<void()> edit;
        // Must equal the output of XmlDifferences exactly: paths in document order, with one space
        // between them.
        const char* differs;
    };
    // The edits run later, in the loop below, once the example is open; they capture only this and
    // so reach the document of the current pass.
    const std::vector<Case> cases = {
        {"action comments",
         [this] {
             Select("AnyOrders");
             Append(this->P<ActionGeneral>(dlg::kPageActionGeneral), ActionGeneral::IDC_COMMENTS,
                    " now");
         },
         "ZAF/Actions/IfAction[AnyOrders]/Comments/text"},
        {"push",
         [this] {
             Select("FindOrders");
             Click(this->P<ActionGeneral>(dlg::kPageActionGeneral), ActionGeneral::IDC_PUSH);
         },
         "ZAF/Actions/SearchAction[FindOrders]@PushResults"},
        {"deployment database",
         [this] {
             Select("FindOrders");
             Show(Sheet().GetPage(2));
             // This one edit is expected to show in two elements of the data source, DBMS and
             // Database.
             Append(this->P<ActionDeployment>(dlg::kPageActionDeployment),
                    ActionDeployment::IDC_DATABASE, "2");
         },
         "ZAF/DataSources/DataSource[ordersdb.1]/DBMS/text "
         "ZAF/DataSources/DataSource[ordersdb.1]/Database/text"},
        {"cookie expiry",
         [this] {
             auto* editor = this->OpenAs<CAssignActionWindow>(Item("Remember"));
             ASSERT_NE(editor, nullptr);
             // The cast to CWnd* comes first so that the LPARAM carries the address of the CWnd
             // part of the editor.
             app->GetBroadcast().Broadcast(kBroadcastActionEditorActive,
                                           reinterpret_cast<LPARAM>(static_cast<CWnd*>(editor)),
                                           FALSE);
             // Row 1 is the second one, as rows count from 0. The cookie page is looked up only
             // after this selection has been processed.
             editor->GetGrid().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
             QApplication::processEvents();
             Cookie& cookie = this->P<Cookie>(dlg::kPageAssignCookie);
             Show(&cookie);
             // The expiry written may vary from run to run; the comparison names only the place
             // that differs, not the value.
             Click(cookie, Cookie::IDC_NOW);
         },
         "ZAF/Actions/AssignAction[Remember]/Cookie/Expiry/text"},
        {"title",
         [this] {
             SelectFile();
             Append(this->P<FileGeneral>(dlg::kPageFileGeneral), FileGeneral::IDC_TITLE, "!");
         },
         "ZAF@Title"},
        {"debug",
         [this] {
             SelectFile();
             Click(this->P<FileGeneral>(dlg::kPageFileGeneral), FileGeneral::IDC_DEBUG);
         },
         "ZAF@Debug"},
        {"file comments",
         [this] {
             SelectFile();
             Show(Sheet().GetPage(1));
             Append(this->P<FileComments>(dlg::kPageFileComments), FileComments::IDC_COMMENTS,
                    " Kept.");
         },
         "ZAF/Comments/text"},
        {"signature",
         [this] {
             SelectFile();
             Show(Sheet().GetPage(3));
             ReplaceIn(this->P<Advanced>(dlg::kPageFileAdvanced), Advanced::IDC_SIGNATURE, "Z9");
         },
         "ZAF/ASTSignature/text"},
    };
    const std::string original = corvane::test::RepositoryFolder() + "/examples/properties.zaf";
    // Each pass copies and opens the example anew, so edits do not add up from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenExample("properties.zaf");
        c.edit();
        EXPECT_TRUE(document->IsModified());
        // Saved beside the opened copy under another name, which every pass overwrites.
        const std::string saved = folder + "/saved.zaf";
        ASSERT_TRUE(document->OnSaveDocument(saved.c_str()));
        // The exit status is 0 only when xmllint runs and finds the file well-formed.
        EXPECT_EQ(std::system(("xmllint --noout '" + saved + "' 2>/dev/null").c_str()), 0);
        EXPECT_EQ(XmlDifferences(original, saved), c.differs);
        document->SetModifiedFlag(FALSE);
        document->OnCloseDocument();
        QApplication::processEvents();
    }
}

TEST_F(PropertyRoundTrip, SelectingEverythingChangesNothing) {
    OpenExample("properties.zaf");
    for (const char* action : {"Remember", "FindOrders", "AnyOrders", "RemoveOld"}) {
        Select(action);
        // The page count is read after the selection because the tabs depend on the selected
        // entry.
        for (int i = 0; i < Sheet().GetPageCount(); ++i)
            Show(Sheet().GetPage(i));
    }
    SelectFile();
    for (int i = 0; i < Sheet().GetPageCount(); ++i)
        Show(Sheet().GetPage(i));
    EXPECT_FALSE(document->IsModified());
    const std::string saved = folder + "/unchanged.zaf";
    ASSERT_TRUE(document->OnSaveDocument(saved.c_str()));
    // Compares the raw text, which is stricter than XmlDifferences: white space and the order of
    // attributes count too.
    EXPECT_EQ(
        corvane::test::ReadFile(saved),
        corvane::test::ReadFile(corvane::test::RepositoryFolder() + "/examples/properties.zaf"));
}

}  // namespace
