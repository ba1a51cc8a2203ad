// Objects and methods of the Objects tab dropped on an action tree, typed from the object cache
// over the example class file and over the calculator plug-in, saved and read back as XML; and
// object actions pointed at another object or method by a drop on their editor.

#include <QProcess>

#include <string>

#include "model/query_specification.h"
// (the fixture reads specifications)
#include "editors_fixture.h"
#include "engine/class_file_handler.h"
#include "metaobj/handler_loader.h"
#include "metaobj/items.h"
#include "model/object_actions.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/workspace/core/handler_list.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/item_view.h"

namespace {

class DroppedObjects : public EditorsStudio {
protected:
    void SetUp() override {
        EditorsStudio::SetUp();
        // The class-file handler finds the example class file among the object paths.
        MetaObj::CMetaObjectEnvironment environment;
        environment.AddObjectPath((corvane::test::RepositoryFolder() + "/examples").c_str());
        MetaObj::SetHandlerEnvironment(&environment);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        container = GetApplicationObjectContainer();
        ASSERT_NE(container, nullptr);
        if (container->GetRoot()->FindFolderByKey("ZCF", FALSE) == nullptr) {
            MetaObj::CMetaObjectHandlerEnumInfo zcf;
            MetaObj::CopyField(zcf.m_displayName, "Corvane Class Files");
            MetaObj::CopyField(zcf.m_key, "ZCF");
            app->GetHandlerList().AddHandler(&zcf);
            container->CreateHandlerFolders();
        }
        cart = AddClass("Cart");
        customer = AddClass("Customer");
        ASSERT_NE(cart, nullptr);
        ASSERT_NE(customer, nullptr);
    }
    void TearDown() override {
        if (container != nullptr)
            container->RemoveAllItems();
        MetaObj::CMetaObjectEnvironment none;
        MetaObj::SetHandlerEnvironment(&none);
        SetClassFileHandlerEnvironment(MetaObj::GetHandlerEnvironment());
        EditorsStudio::TearDown();
    }

    CProjectItemObject* AddClass(const char* className) {
        MetaObj::CAddObjectInfo info;
        info.SetIdentity((std::string("ZCF://two_classes.zcf?Class=") + className).c_str());
        info.SetObjectName(className);
        return container->AddObjectFromInfo(&info);
    }

    // The Call Method actions of a saved file as the file stores them: per action its name,
    // object, method and result type, then per parameter its name, type, description, direction
    // and value.
    std::string SaveAndListCalls(const std::string& path) {
        EXPECT_TRUE(document->OnSaveDocument(path.c_str()));
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
        QProcess python;
        python.start(
            "python3",
            {"-c",
             "import sys, xml.etree.ElementTree as E\n"
             "for a in E.parse(sys.argv[1]).getroot().iter('CallMethodAction'):\n"
             "    r = a.find('MethodResult')\n"
             "    print(a.get('ID'), a.findtext('ObjectName'), a.findtext('ObjectIdentity'),\n"
             "          a.get('MethodID'), '->', r.get('Type'), r.get('Description'))\n"
             "    for p in a.find('CallParameterList').findall('CallParameterItem'):\n"
             "        v = p.find('CallParameterValue')\n"
             "        value = v.findtext('VariableName') or '=' + (v.findtext('Value') or '')\n"
             "        print(' ', p.findtext('Name'), p.get('Type'), p.get('Description'),\n"
             "              p.findtext('Direction'), value)\n",
             QString::fromStdString(path)});
        python.waitForFinished();
        return python.readAllStandardOutput().toStdString();
    }

    CObjectContainer* container = nullptr;
    CProjectItemObject* cart = nullptr;
    CProjectItemObject* customer = nullptr;
};

TEST_F(DroppedObjects, MethodsBecomeTypedCallsInTheSavedFile) {
    Open(CopyExample("every_action.zaf", "typed.zaf"));
    CItemViewNode object(kItemNodeProjectItem, cart, CWideString(""), 0);
    CItemViewNode add(kItemNodeMethod, cart, CWideString("Add"), 0);
    CItemViewNode greet(kItemNodeMethod, customer, CWideString("Greet"), 0);
    CItemViewNode unknown(kItemNodeMethod, customer, CWideString("Vanished"), 0);
    CObList nodes;
    for (CItemViewNode* node : {&object, &add, &greet, &unknown})
        nodes.AddTail(node);
    HTREEITEM hWelcome = Tree().FindEntryByName("Welcome");
    CRect row;
    Tree().GetItemRect(hWelcome, TVXIR_ROW, &row);
    EXPECT_EQ(Tree().DropObjects(&nodes, CPoint(row.left + 40, row.bottom - 3), TRUE), 4);
    ASSERT_NE(Item("Create_Cart"), nullptr);
    EXPECT_NE(Item("Method_Call"), nullptr);
    // The types are those of the class file's methods; the unknown method stays untyped.
    EXPECT_EQ(SaveAndListCalls(folder + "/typed_saved.zaf"),
              "Add Cart ZCF://two_classes.zcf?Class=Cart Add -> Void _STR\n"
              "  product String _STR InBound =\n"
              "  quantity Void _ANY InBound =\n"
              "Greet Customer ZCF://two_classes.zcf?Class=Customer Greet -> Void _ANY\n"
              "  name String _STR InBound =\n"
              "  visits Void _ANY InOutBound =\n"
              "Method_Call Customer ZCF://two_classes.zcf?Class=Customer Vanished -> Void None\n"
              "AddToCart   None -> Void None\n");
    auto* create =
        dynamic_cast<TCreateObjectSpecification*>(Item("Create_Cart")->GetSpecification());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->GetIdentity().GetFullText(), "ZCF://two_classes.zcf?Class=Cart");
}

// A drop on an object action's editor points the action at the dropped object or method.
TEST_F(DroppedObjects, ADropOnAnEditorPointsTheActionElsewhere) {
    Open(CopyExample("every_action.zaf", "retarget.zaf"));
    CItemViewNode cartObject(kItemNodeProjectItem, cart, CWideString(""), 0);
    CItemViewNode customerObject(kItemNodeProjectItem, customer, CWideString(""), 0);
    CItemViewNode add(kItemNodeMethod, cart, CWideString("Add"), 0);
    CItemViewNode total(kItemNodeMethod, cart, CWideString("Total"), 0);
    CItemViewNode greet(kItemNodeMethod, customer, CWideString("Greet"), 0);
    CItemViewNode marker(kItemNodeMarker, nullptr, CWideString(""), 0);
    CObList dropped;
    dropped.AddTail(&cartObject);
    dropped.AddTail(&add);
    ASSERT_EQ(Tree().DropObjects(&dropped, CPoint(40, 5), TRUE), 2);
    auto* added = dynamic_cast<TCallMethodSpecification*>(Item("Add")->GetSpecification());
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->GetParameterCount(), 2u);
    added->GetParameter(0)->SetValueExpression(CWideString("apple"));
    // An action still called by the default name takes the method's.
    Tree().ClearSelection(nullptr, FALSE);
    Tree().SelectItem(Tree().FindEntryByName("AddToCart"),
                      TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET);
    ASSERT_TRUE(Tree().RenameSelected("Call_Method"));
    document->SetModifiedFlag(FALSE);

    const struct {
        const char* action;
        CItemViewNode* node;
        const char* renamed;  // null: the drop holds nothing for the action
    } drops[] = {{"Add", &cartObject, nullptr},
                 {"Add", &greet, "Add"},
                 {"Call_Method", &total, "Total"},
                 {"Create_Cart", &marker, nullptr},
                 {"Create_Cart", &customerObject, "Customer"}};
    for (const auto& d : drops) {
        SCOPED_TRACE(d.action);
        CObList nodes;
        nodes.AddTail(d.node);
        CActionItem* pItem = Item(d.action);
        ASSERT_NE(pItem, nullptr);
        CActionItem* pResult = Tree().RetargetByDrop(pItem, &nodes);
        if (d.renamed == nullptr) {
            EXPECT_EQ(pResult, nullptr);
            continue;
        }
        EXPECT_EQ(pResult, pItem);
        EXPECT_EQ(pItem->GetName(), d.renamed);
        EXPECT_NE(Tree().FindEntryByName(d.renamed), nullptr);
    }
    EXPECT_TRUE(document->IsModified());
    auto* create = dynamic_cast<TCreateObjectSpecification*>(Item("Customer")->GetSpecification());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->GetIdentity().GetFullText(), "ZCF://two_classes.zcf?Class=Customer");
    // The old first value goes to the first new parameter of the same type name.
    EXPECT_EQ(SaveAndListCalls(folder + "/retarget_saved.zaf"),
              "Add Customer ZCF://two_classes.zcf?Class=Customer Greet -> Void _ANY\n"
              "  name String _STR InBound apple\n"
              "  visits Void _ANY InOutBound =\n"
              "Total Cart ZCF://two_classes.zcf?Class=Cart Total -> String _STR\n");
}

}  // namespace
