// The build messages without windows: what each kind starts with, the continuation a warning or
// an error makes of itself, the split of a class file's location and the lookup of an action by
// name. Going to the source with the studio's windows is tested with the shell.

#include "studio/shell/core/compile_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The expected images are plain numbers, so a renumbering of the image constants shows up here
// even if their names stay the same.
TEST(CompileInfoTest, EachKindStartsWithItsImageKindAndEmptyTexts) {
    struct Case {
        const char* name;
        std::unique_ptr<CCompileInfo> info;
        int image;
        int kind;
    };
    Case cases[] = {
        {"CCompileInfo", std::make_unique<CCompileInfo>(), 1, kCompileInfoInformation},
        {"CSummaryInfo", std::make_unique<CSummaryInfo>(), 0, kCompileInfoSummary},
        {"CWarningInfo", std::make_unique<CWarningInfo>(), 1, kCompileInfoWarning},
        {"CErrorInfo", std::make_unique<CErrorInfo>(), 1, kCompileInfoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.info->m_nImage, c.image);
        EXPECT_EQ(c.info->m_nKind, c.kind);
        EXPECT_TRUE(c.info->m_strText.IsEmpty());
        EXPECT_TRUE(c.info->m_strPrefix.IsEmpty());
        EXPECT_STREQ(c.info->GetRuntimeClass()->m_lpszClassName, c.name);
        // Only the warning and the error pass this cast; the plain message and the summary have no
        // place in a source file to check.
        if (auto* warning = dynamic_cast<CWarningInfo*>(c.info.get())) {
            EXPECT_TRUE(warning->GetFilePath().IsEmpty());
            EXPECT_TRUE(warning->GetLocation().IsEmpty());
            EXPECT_TRUE(warning->GetLocationPart().IsEmpty());
            EXPECT_TRUE(warning->GetClassPart().IsEmpty());
            EXPECT_EQ(warning->m_nOutputKind, kCompileOutputAction);
            EXPECT_EQ(warning->m_nLine, 0);
        }
    }
    // An error is a warning by inheritance, so code that tests for CWarningInfo also takes in
    // errors and has to ask for CErrorInfo separately where the difference matters.
    EXPECT_TRUE(CErrorInfo().IsKindOf(RUNTIME_CLASS(CWarningInfo)));
    EXPECT_FALSE(CSummaryInfo().IsKindOf(RUNTIME_CLASS(CWarningInfo)));
}

// Fills the texts, the place and the line with values that differ from the starting ones, so that
// a field which Duplicate forgets to copy or to clear shows in the comparison.
void FillPlace(CWarningInfo& info) {
    info.m_strText = "Column not found";
    info.m_strPrefix = "ERROR: ";
    info.m_nImage = kCompileImageError;
    info.m_strFilePath = "/home/ann/orders.zcf";
    info.m_strLocation = "Orders.list.Find";
    info.m_strMethodPart = "list";
    info.m_strClassPart = "Orders";
    info.m_nOutputKind = kCompileOutputNoResults;
    info.m_nLine = 42;
}

TEST(CompileInfoTest, DuplicateIsABlankContinuationOfTheSameClassAndPlace) {
    CWarningInfo warning;
    CErrorInfo error;
    // Both objects are reached through a CWarningInfo pointer, so Duplicate has to find the real
    // class by itself. The casts give the list a single element type.
    for (CWarningInfo* head : {static_cast<CWarningInfo*>(&warning),
                               static_cast<CWarningInfo*>(&error)}) {
        SCOPED_TRACE(head->GetRuntimeClass()->m_lpszClassName);
        FillPlace(*head);
        const std::unique_ptr<CWarningInfo> copy = head->Duplicate();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetRuntimeClass(), head->GetRuntimeClass());
        EXPECT_EQ(copy->m_nKind, head->m_nKind);
        // Kind and place are carried over while image, text and prefix start afresh, so a jump
        // from the continuation still reaches the source of its head.
        EXPECT_EQ(copy->m_nImage, kCompileImageContinuation);
        EXPECT_TRUE(copy->m_strText.IsEmpty());
        EXPECT_TRUE(copy->m_strPrefix.IsEmpty());
        EXPECT_EQ(copy->GetFilePath(), "/home/ann/orders.zcf");
        EXPECT_EQ(copy->GetLocation(), "Orders.list.Find");
        EXPECT_EQ(copy->GetLocationPart(), "list");
        EXPECT_EQ(copy->GetClassPart(), "Orders");
        EXPECT_EQ(copy->m_nOutputKind, kCompileOutputNoResults);
        EXPECT_EQ(copy->m_nLine, 42);
        // The head is left as it was.
        EXPECT_EQ(head->m_strText, "Column not found");
        EXPECT_EQ(head->m_nImage, kCompileImageError);
    }
    // The C++ type has to match as well, not just the runtime class that the object reports.
    EXPECT_NE(dynamic_cast<CErrorInfo*>(error.Duplicate().get()), nullptr);
}

// The first two full stops divide the location, and whatever follows the second stays in it, so
// "Orders.list.Find.Again" leaves "Find.Again". With a single stop the class part is still taken,
// but the method part and the location keep their values. Nothing between two stops gives an empty
// part, not a skipped one.
TEST(CompileInfoTest, SplitTakesClassMethodAndActionFromADottedLocation) {
    struct Case {
        const char* location;
        const char* classPart;
        const char* methodPart;
        const char* rest;
    };
    const Case cases[] = {
        {"Orders.list.Find", "Orders", "list", "Find"},
        {"Orders.list.Find.Again", "Orders", "list", "Find.Again"},
        {"Orders.Find", "Orders", "before", "Orders.Find"},  // one full stop: location whole
        {"Find", "", "before", "Find"},
        {"", "", "before", ""},
        {".list.Find", "", "list", "Find"},
        {"Orders..Find", "Orders", "", "Find"},
        {"Orders.list.", "Orders", "list", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        CWarningInfo info;
        info.m_strLocation = c.location;
        // This marker survives where the split finds no method part, which tells an untouched part
        // from one that was set to empty.
        info.m_strMethodPart = "before";
        info.SplitLocation();
        EXPECT_EQ(info.GetClassPart(), c.classPart);
        EXPECT_EQ(info.GetLocationPart(), c.methodPart);
        EXPECT_EQ(info.GetLocation(), c.rest);
    }
}

// A split overwrites its own input, so a second call works on the action name that the first one
// left. "Find" holds no full stop and nothing changes, but "Find.by.Name" is taken apart again and
// the class "Orders" and method "list" are lost. A location should therefore be split only once.
TEST(CompileInfoTest, ASecondSplitOnlyChangesAnActionNameThatHoldsFullStops) {
    CWarningInfo plain;
    plain.m_strLocation = "Orders.list.Find";
    plain.SplitLocation();
    plain.SplitLocation();
    EXPECT_EQ(plain.GetClassPart(), "Orders");
    EXPECT_EQ(plain.GetLocationPart(), "list");
    EXPECT_EQ(plain.GetLocation(), "Find");

    CWarningInfo dotted;
    dotted.m_strLocation = "Orders.list.Find.by.Name";
    dotted.SplitLocation();
    EXPECT_EQ(dotted.GetLocation(), "Find.by.Name");
    dotted.SplitLocation();
    EXPECT_EQ(dotted.GetClassPart(), "Find");
    EXPECT_EQ(dotted.GetLocationPart(), "by");
    EXPECT_EQ(dotted.GetLocation(), "Name");
}

// Action items are the tests' own names here; the lookup only hands them to nameOf.
struct Named {
    std::string name;
};
// The result must not be used as a real CActionItem; it only carries the address until NameOf
// turns it back. The Named object has to outlive the list that holds the pointer.
CActionItem* Item(Named& named) {
    return reinterpret_cast<CActionItem*>(&named);
}
CString NameOf(CActionItem* item) {
    return reinterpret_cast<Named*>(item)->name.c_str();
}

TEST(CompileInfoTest, FindActionItemTakesTheFirstExactName) {
    Named first{"Find"};
    Named other{"find"};
    Named second{"Find"};
    Named longer{"Find2"};
    CPtrList items;
    // Two near misses, one in another case and one with an extra character, stand before the two
    // equal names. The result then depends on both the exact comparison and the order of the list.
    for (Named* n : {&other, &longer, &first, &second})
        items.AddTail(Item(*n));

    CWarningInfo info;
    info.m_strLocation = "Find";
    EXPECT_EQ(info.FindActionItem(&items, NameOf), Item(first));
    info.m_strLocation = "FIND";
    EXPECT_EQ(info.FindActionItem(&items, NameOf), nullptr);
    info.m_strLocation = "Fin";
    EXPECT_EQ(info.FindActionItem(&items, NameOf), nullptr);
    info.m_strLocation = "Find";
    // Without a list or a name function there is nothing to compare, and the answer is null, just
    // as for an unknown name.
    EXPECT_EQ(info.FindActionItem(nullptr, NameOf), nullptr);
    EXPECT_EQ(info.FindActionItem(&items, nullptr), nullptr);
}

TEST(CompileInfoTest, GoToSourceNeedsAFileAndGoesThroughTheInstalledNavigation) {
    std::vector<std::string> visited;
    // The callback stays installed after this call and refers to the local vector, so it has to be
    // removed before the test ends. The check in between is an EXPECT, which does not leave the
    // test early.
    SetWarningNavigation([&visited](CWarningInfo& info) {
        visited.emplace_back(info.GetFilePath().GetString());
    });
    CWarningInfo noFile;
    noFile.m_strLocation = "Find";
    noFile.GoToSource();
    CErrorInfo head;
    head.m_strFilePath = "/home/ann/orders.zaf";
    head.GoToSource();
    // The duplicate has the path of its head, hence the second equal entry in visited. The warning
    // without a file and the summary add none.
    head.Duplicate()->GoToSource();
    CSummaryInfo summary;
    summary.GoToSource();
    EXPECT_EQ(visited, (std::vector<std::string>{"/home/ann/orders.zaf", "/home/ann/orders.zaf"}));

    SetWarningNavigation(nullptr);
    head.GoToSource();  // nowhere to go: nothing happens
    EXPECT_EQ(visited.size(), 2u);
}

}  // namespace
