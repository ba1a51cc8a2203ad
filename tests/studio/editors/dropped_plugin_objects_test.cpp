// Objects of a handler plug-in (the calculator module, listed in handlers.ini) dropped from the
// Objects tab on an action tree: the studio loads the plug-in at start, the objects' descriptions
// are built through it, and the actions made of them are typed as the plug-in describes them.

#include <QProcess>

#include <string>

#include "model/query_specification.h"
// (the fixture reads specifications)
#include "built_paths.h"
#include "editors_fixture.h"
#include "metaobj/handler.h"
#include "model/object_actions.h"
#include "platform/registry/registry.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/services/application_services.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/item_view.h"
#include "support/handler_config.h"

namespace {

class DroppedPluginObjects : public EditorsStudio {
protected:
    void BeforeStart() override {
        const std::string config = corvane::test::MakeTempDir("config");
        ASSERT_TRUE(corvane::test::WriteFile(config + "/handlers.ini",
                                             "[Handlers]\nGOOD=\n\n"
                                             "[GOOD]\n"
                                             "ServerPath=" EDITORS_TEST_CALCULATOR_PLUGIN "\n"
                                             "ShortName=Calculator Objects\n"));
        ASSERT_TRUE(corvane::test::SetHandlerConfigFolder(config));
        pluginsInstalled = true;
    }
    void SetUp() override {
        EditorsStudio::SetUp();
        container = GetApplicationObjectContainer();
        ASSERT_NE(container, nullptr);
    }
    void TearDown() override {
        if (container != nullptr)
            container->RemoveAllItems();
        EditorsStudio::TearDown();
        corvane::test::SetHandlerConfigFolder("");
    }

    // An object as the plug-in's add-objects dialog hands it over, found in a development folder.
    CProjectItemObject* AddObject(const char* identity, const char* name) {
        MetaObj::CAddObjectInfo info;
        info.SetIdentity(identity);
        info.SetDevPath("/home/dev/calc");
        info.SetObjectName(name);
        return container->AddObjectFromInfo(&info);
    }

    // The object actions of a saved file as the file stores them: a Create Object's name, object
    // and identity; a Call Method's name, object, identity, method and result type, then per
    // parameter its name, type, description, direction and value.
    std::string SaveAndListObjectActions(const std::string& path) {
        EXPECT_TRUE(document->OnSaveDocument(path.c_str()));
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", QString::fromStdString(path)}), 0);
        QProcess python;
        python.start(
            "python3",
            {"-c",
             "import sys, xml.etree.ElementTree as E\n"
             "for a in E.parse(sys.argv[1]).getroot().iter():\n"
             "    if not (a.findtext('ObjectIdentity') or '').startswith('GOOD:'):\n"
             "        continue\n"
             "    if a.tag == 'CreateObjectAction':\n"
             "        print('new', a.get('ID'), a.findtext('ObjectName'),\n"
             "              a.findtext('ObjectIdentity'))\n"
             "    if a.tag != 'CallMethodAction':\n"
             "        continue\n"
             "    r = a.find('MethodResult')\n"
             "    print('call', a.get('ID'), a.findtext('ObjectName'),\n"
             "          a.findtext('ObjectIdentity'), a.get('MethodID'), '->', r.get('Type'),\n"
             "          r.get('Description'), r.get('Array'))\n"
             "    for p in a.find('CallParameterList').findall('CallParameterItem'):\n"
             "        print(' ', p.findtext('Name'), p.get('Type'), p.get('Description'),\n"
             "              p.get('NativeType'), p.findtext('Direction'))\n",
             QString::fromStdString(path)});
        python.waitForFinished();
        return python.readAllStandardOutput().toStdString();
    }

    CObjectContainer* container = nullptr;
};

TEST_F(DroppedPluginObjects, CalculatorObjectsAndMethodsBecomeTypedActions) {
    Open(CopyExample("every_action.zaf", "calculator.zaf"));
    // The start listed the plug-in's handler: its folder takes the objects.
    ASSERT_NE(container->GetRoot()->FindFolderByKey("GOOD", FALSE), nullptr);
    CProjectItemObject* calculator = AddObject("GOOD://Calculator", "Calculator");
    CProjectItemObject* workbench = AddObject("GOOD://Workbench?Wait=1", "Work bench.2");
    ASSERT_NE(calculator, nullptr);
    ASSERT_NE(workbench, nullptr);
    // The descriptions the Objects tab shows, built through the plug-in.
    const CObjectCacheEntry* described = container->GetCacheEntry(calculator, nullptr, 0);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->m_methods.GetCount(), 3);

    CItemViewNode calculatorNode(kItemNodeProjectItem, calculator, CWideString(""), 0);
    CItemViewNode workbenchNode(kItemNodeProjectItem, workbench, CWideString(""), 0);
    CItemViewNode add(kItemNodeMethod, calculator, CWideString("Add"), 0);
    CItemViewNode twice(kItemNodeMethod, calculator, CWideString("Twice"), 0);
    CItemViewNode range(kItemNodeMethod, workbench, CWideString("Range"), 0);
    CItemViewNode store(kItemNodeMethod, workbench, CWideString("Store"), 0);
    CObList nodes;
    for (CItemViewNode* node : {&calculatorNode, &workbenchNode, &add, &twice, &range, &store})
        nodes.AddTail(node);
    // Dropped below the "Welcome" action, where the pointer is.
    CRect row;
    Tree().GetItemRect(Tree().FindEntryByName("Welcome"), TVXIR_ROW, &row);
    CPoint at(row.left + 40, row.bottom - 3);
    Tree().ClientToScreen(&at);
    ::SetCursorPos(at.x, at.y);
    EXPECT_EQ(Tree().SendMessage(WM_ITEMVIEW_DROPNODES, 0, reinterpret_cast<LPARAM>(&nodes)), 6);

    // A drop on the editor of an action with a name of its own points it at the workbench.
    CItemViewNode echo(kItemNodeMethod, workbench, CWideString("Echo"), 0);
    CObList retarget;
    retarget.AddTail(&echo);
    EXPECT_EQ(Tree().RetargetByDrop(Item("Add"), &retarget), Item("Add"));

    // The actions keep the objects' identities without the development folder, and are named
    // after the objects and the methods.
    EXPECT_EQ(SaveAndListObjectActions(folder + "/calculator_saved.zaf"),
              "new Create_Calculator Calculator GOOD://Calculator\n"
              "new Create_Work_bench_2 Work bench.2 GOOD://Workbench?Wait=1\n"
              "call Add Work bench.2 GOOD://Workbench?Wait=1 Echo -> String None None\n"
              "  first String None None InBound\n"
              "call Twice Calculator GOOD://Calculator Twice -> Int None None\n"
              "  first Int None None InOutBound\n"
              "call Range Work bench.2 GOOD://Workbench?Wait=1 Range -> Int int array True\n"
              "  first Int None None InBound\n"
              "call Store Work bench.2 GOOD://Workbench?Wait=1 Store -> String None None\n"
              "  first String None VARIANT InBound\n");
    // Storage reads the typed actions back.
    std::unique_ptr<TZeltaFile> saved = Read(folder + "/calculator_saved.zaf");
    auto* rangeCall = dynamic_cast<TCallMethodSpecification*>(FindAction(*saved, "Range"));
    ASSERT_NE(rangeCall, nullptr);
    EXPECT_TRUE(rangeCall->returnType.IsArray());
    EXPECT_EQ(rangeCall->GetIdentity().GetFullText(), "GOOD://Workbench?Wait=1");
    auto* create =
        dynamic_cast<TCreateObjectSpecification*>(FindAction(*saved, "Create_Calculator"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->GetIdentity().GetFullText(), "GOOD://Calculator");
}

}  // namespace
