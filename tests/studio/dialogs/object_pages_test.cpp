// The General and Details pages of an object, hosted in a property sheet of the assembled studio:
// a class file of the examples described by the built-in class-file handler through the
// application's object container, and an object whose handler is missing.

#include "studio/dialogs/object_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <utility>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/handler_loader.h"
#include "model/query_specification.h"
#include "platform/afx/property_sheet.h"
#include "studio/editors/editors_fixture.h"
#include "studio/services/application_services.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/core/project_item.h"

namespace {

using ObjectGeneral = CPropertyObjectGeneralPage;
using Details = CPropertyObjectDetailsPage;
using LabelledRows = std::vector<std::pair<std::string, std::string>>;

class ObjectPages : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        CopyExample("two_classes.zcf", "two_classes.zcf");
        MetaObj::CMetaObjectEnvironment environment = *MetaObj::GetHandlerEnvironment();
        environment.AddObjectPath(folder.c_str());
        ASSERT_TRUE(MetaObj::SetHandlerEnvironment(&environment));
        container = GetApplicationObjectContainer();
        ASSERT_NE(container, nullptr);
        sheet.AddPage(&general);
        sheet.AddPage(&details);
        ASSERT_TRUE(sheet.Create(frame, WS_CHILD | WS_VISIBLE));
        sheet.SetActivePage(&details);
        sheet.SetActivePage(&general);
        QApplication::processEvents();
    }
    void TearDown() override {
        sheet.DestroyWindow();
        container->RemoveAllItems();
        EditorsStudio::TearDown();
    }

    CProjectItemObject* AddObject(const char* identity, const char* name) {
        MetaObj::CAddObjectInfo info;
        info.SetIdentity(identity);
        info.SetObjectName(name);
        return container->AddObjectFromInfo(&info);
    }
    // The broadcast of a new selection as both pages receive it.
    void Select(CProjectItem* item) {
        CProjectItemList list;
        if (item != nullptr)
            list.AddTail(item);
        for (CWnd* page : {static_cast<CWnd*>(&general), static_cast<CWnd*>(&details)})
            page->SendMessage(BroadcastMessage, kBroadcastProjectSelectionChanged,
                              reinterpret_cast<LPARAM>(&list));
    }
    std::string Text(UINT id) {
        CString text;
        general.GetDlgItem(id)->GetWindowText(text);
        return text.GetString();
    }
    LabelledRows DetailRows() {
        LabelledRows rows;
        CListCtrl& list = details.GetList();
        for (int n = 0; n < list.GetItemCount(); ++n)
            rows.emplace_back(list.GetItemText(n, 0).GetString(),
                              list.GetItemText(n, 1).GetString());
        return rows;
    }

    CObjectContainer* container = nullptr;
    // The pages outlive the sheet, which lets its pages go when it is destroyed.
    ObjectGeneral general;
    Details details;
    CPropertySheet sheet;
};

TEST_F(ObjectPages, AClassFileObjectIsDescribedByItsHandlerThroughTheContainer) {
    CProjectItemObject* cart = AddObject("ZCF://two_classes.zcf?Class=Cart", "Cart");
    ASSERT_NE(cart, nullptr);
    Select(cart);
    EXPECT_EQ(Text(ObjectGeneral::IDC_NAME), "Cart");
    EXPECT_EQ(Text(ObjectGeneral::IDC_TYPE), "ZCF");
    EXPECT_NE(Text(ObjectGeneral::IDC_PATH).find("two_classes.zcf"), std::string::npos);
    EXPECT_EQ(Text(ObjectGeneral::IDC_THREAD_SAFE), "No");
    const LabelledRows rows = DetailRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, "Zelta Class");
    EXPECT_EQ(rows[0].second, "Cart");
    EXPECT_EQ(rows[1].first, "Method Count");
    EXPECT_EQ(rows[2].first, "Variable Count");
    EXPECT_NE(rows[1].second, "");
    EXPECT_NE(rows[2].second, "");

    // Tabs switched back and forth keep exactly the two columns.
    for (int n = 0; n < 3; ++n) {
        sheet.SetActivePage(&details);
        sheet.SetActivePage(&general);
    }
    EXPECT_EQ(details.GetList().GetHeaderCtrl()->GetItemCount(), 2);

    // A selection that is not one object: General keeps its object, Details empties.
    Select(nullptr);
    EXPECT_EQ(Text(ObjectGeneral::IDC_NAME), "Cart");
    EXPECT_TRUE(DetailRows().empty());
}

TEST_F(ObjectPages, AnObjectWhoseHandlerIsMissingShowsUnknown) {
    CProjectItemObject object(nullptr, 0);
    object.m_strName = "Gone";
    object.m_strIdentity = "NOHANDLER://gone";
    Select(&object);
    EXPECT_EQ(Text(ObjectGeneral::IDC_NAME), "Gone");
    EXPECT_EQ(Text(ObjectGeneral::IDC_TYPE), "NOHANDLER");
    EXPECT_EQ(Text(ObjectGeneral::IDC_PATH), "Unknown");
    EXPECT_EQ(Text(ObjectGeneral::IDC_THREAD_SAFE), "Unknown");
    EXPECT_TRUE(DetailRows().empty());
}

}  // namespace
