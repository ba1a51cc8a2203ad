// The Branch editor's window-free rules: the server reference written for each place and read
// back from what was written, and the order and entries of the file drop-down.

#include "studio/editors/core/branch_targets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/editors/core/action_tree_model.h"

namespace {

using corvane::editors::BranchEntryOfPath;
using corvane::editors::BranchFileList;
using corvane::editors::BranchPathSplits;
using corvane::editors::BranchServerPlace;
using corvane::editors::BuildBranchDocumentName;
using corvane::editors::InsertBranchPathSorted;
using corvane::editors::LastPathPart;
using corvane::editors::ReadBranchPrefix;

std::vector<std::string> Strings(const std::vector<CString>& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(BranchTargets, FileNamesSplitAtEitherSeparator) {
    struct Case {
        const char* path;
        const char* name;
        bool splits;
    };
    const Case cases[] = {
        {"/srv/apps/other.zaf", "other.zaf", true},
        {"C:\\apps\\other.zaf", "other.zaf", true},
        {"..\\apps/other.zaf", "other.zaf", true},
        {"other.zaf", "other.zaf", false},
        {"/other.zaf", "other.zaf", false},
        {"/srv/apps/", "", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(LastPathPart(c.path)), c.name) << c.path;
        EXPECT_EQ(BranchPathSplits(c.path), c.splits) << c.path;
    }
}

TEST(BranchTargets, TheServerReferenceIsWrittenAndReadBack) {
    const char* source = "/work/apps/main.zaf";
    const char* target = "/work/apps/sub/other.zaf";
    struct Case {
        BranchServerPlace place;
        const char* typed;
        const char* written;
        const char* readBack;  // the prefix the editor shows again
    };
    const Case cases[] = {
        {BranchServerPlace::kSame, "", "<@CGIPATH><@APPFILEPATH>other.zaf",
         "<@CGIPATH><@APPFILEPATH>"},
        {BranchServerPlace::kOther, "/apps/", "/apps/other.zaf", "/apps/"},
        // A prefix without a closing separator still names a folder.
        {BranchServerPlace::kOther, "/apps", "/apps/other.zaf", "/apps/"},
        {BranchServerPlace::kOther, "..\\apps\\", "..\\apps\\other.zaf", "..\\apps\\"},
        {BranchServerPlace::kOther, "<@CGIPATH>", "<@CGIPATH>other.zaf", "<@CGIPATH>"},
        {BranchServerPlace::kOther, "", "other.zaf", ""},
        {BranchServerPlace::kNone, "/ignored", "other.zaf", ""},
    };
    for (const Case& c : cases) {
        const CString written = BuildBranchDocumentName("other.zaf", c.place, c.typed);
        EXPECT_EQ(std::string(written), c.written) << c.typed;
        EXPECT_EQ(std::string(ReadBranchPrefix(written, target, source)), c.readBack) << c.typed;
    }
}

TEST(BranchTargets, APrefixIsReadOnlyForAnotherFileWhoseNameEndsTheReference) {
    const char* source = "/work/apps/main.zaf";
    struct Case {
        const char* documentName;
        const char* target;
        const char* prefix;
    };
    const Case cases[] = {
        {"/apps/OTHER.ZAF", "/work/other.zaf", "/apps/"},  // the name's case is not asked
        {"<@cgipath><@appfilepath>other.zaf", "/work/other.zaf", "<@cgipath><@appfilepath>"},
        {"/apps/else.zaf", "/work/other.zaf", ""},  // another name: no prefix
        {"other.zaf", "/work/other.zaf", ""},       // nothing before the name
        {"/apps/main.zaf", source, ""},             // the source itself
        {"/apps/other.zaf", "other.zaf", ""},       // a target that does not split
        {"", "/work/other.zaf", ""},
        {"/apps/other.zaf", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ReadBranchPrefix(c.documentName, c.target, source)), c.prefix)
            << c.documentName << " " << c.target;
}

TEST(BranchTargets, TheFileListIsTheProjectByNameThenTheFilesAddedAfterwards) {
    const CString source = "/p/main.zaf";
    const std::vector<CString> project = {"/p/b/Zeta.zaf", "/p/main.zaf", "/p/alpha.zaf",
                                          "/p/c/beta.zaf", "/p/a/Beta.zaf"};
    std::vector<CString> extra;
    InsertBranchPathSorted(extra, "/x/moved.zaf");
    InsertBranchPathSorted(extra, "/x/gone.zaf");
    InsertBranchPathSorted(extra, "/p/alpha.zaf");  // in the project: listed there only
    InsertBranchPathSorted(extra, "nosplit.zaf");   // goes nowhere in a list of splitting paths
    EXPECT_EQ(Strings(extra),
              (std::vector<std::string>{"/p/alpha.zaf", "/x/gone.zaf", "/x/moved.zaf"}));

    const std::vector<CString> list = BranchFileList(project, extra, source, "/y/kept.zaf");
    // Of two equal names the later goes first; the remembered selection joins the extra files.
    EXPECT_EQ(Strings(list), (std::vector<std::string>{
                                 "/p/alpha.zaf", "/p/a/Beta.zaf", "/p/c/beta.zaf", "/p/b/Zeta.zaf",
                                 "/x/gone.zaf", "/y/kept.zaf", "/x/moved.zaf"}));
    struct Case {
        const char* path;
        int entry;
    };
    const Case cases[] = {
        {"/p/main.zaf", 0},   {"", 0},
        {"/p/alpha.zaf", 1},  {"/p/c/beta.zaf", 3},
        {"/x/moved.zaf", 7},  {"/P/MAIN.ZAF", -1},  // the file system tells letter case apart
        {"/nowhere.zaf", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BranchEntryOfPath(c.path, source, list), c.entry) << c.path;
}

}  // namespace
