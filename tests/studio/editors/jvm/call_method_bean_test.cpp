// The Call Method editor over beans of calls.jar, described by the JavaBean plug-in on a real Java
// virtual machine: the types come from the Java classes, so the rows show what nobody here wrote.
// Each case runs in a process of its own (one machine per process).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "model/object_actions.h"
#include "platform/registry/registry.h"
#include "platform/win32/messages.h"
#include "studio/editors/call_method_editor.h"
#include "studio/editors/editor_frames.h"
#include "studio/services/application_services.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/item_view.h"
#include "support/cstring_text.h"
#include "support/handler_config.h"

namespace {

using Editor = CCallMethodView;

using corvane::test::Str;

class CallMethodBean : public EditorFramesStudio {
protected:
    void BeforeStart() override {
        // The machine the studio starts finds the beans and the plug-in's own classes there.
        setenv("CLASSPATH", EDITORS_JVM_CALLS_JAR ":" EDITORS_JVM_SUPPORT_JAR, 1);
        const std::string config = corvane::test::MakeTempDir("config");
        ASSERT_TRUE(corvane::test::WriteFile(config + "/handlers.ini",
                                             "[Handlers]\nJAVABEAN=\n\n"
                                             "[JAVABEAN]\n"
                                             "ServerPath=" EDITORS_JVM_BEANLINK_MODULE "\n"));
        ASSERT_TRUE(corvane::test::SetHandlerConfigFolder(config));
        pluginsInstalled = true;
    }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        container = GetApplicationObjectContainer();
        ASSERT_NE(container, nullptr);
        Open(CopyExample("every_action.zaf", "beans.zaf"));
        ASSERT_NE(window, nullptr);
        MetaObj::CAddObjectInfo info;
        info.SetIdentity("JAVABEAN://com.acme.calls.Calculator");
        info.SetObjectName("com.acme.calls.Calculator");
        calculator = container->AddObjectFromInfo(&info);
        ASSERT_NE(calculator, nullptr);
    }
    void TearDown() override {
        if (container != nullptr)
            container->RemoveAllItems();
        EditorFramesStudio::TearDown();
        corvane::test::SetHandlerConfigFolder("");
    }

    // The identifier the bean's description gives the method of that name.
    CString MethodId(const char* name) {
        const CObjectCacheEntry* entry = container->GetCacheEntry(calculator, nullptr, 0);
        for (POSITION pos = entry != nullptr ? entry->m_methods.GetHeadPosition() : nullptr;
             pos != nullptr;) {
            const CObjectCacheMethod* method = entry->m_methods.GetNext(pos);
            if (method != nullptr && method->m_strName == name)
                return CString(method->m_methodId.GetNarrow());
        }
        return CString();
    }
    void Drop(Editor& editor, const char* name) {
        const CString id = MethodId(name);
        ASSERT_FALSE(id.IsEmpty()) << name;
        CItemViewNode node(kItemNodeMethod, calculator, CWideString(id.GetString()), 0);
        CObList nodes;
        nodes.AddTail(&node);
        EXPECT_EQ(editor.SendMessage(WM_ITEMVIEW_DROPNODES, 0, reinterpret_cast<LPARAM>(&nodes)),
                  1);
    }
    static std::vector<std::string> Rows(Editor& editor) {
        std::vector<std::string> rows;
        CTreeCtrlDlx& grid = editor.GetParameterGrid();
        for (HTREEITEM row = grid.GetRootItem(); row != nullptr;
             row = grid.GetNextSiblingItem(row)) {
            std::string line;
            for (int column = 0; column < 5; ++column)
                line += (column > 0 ? "|" : "") + Str(grid.GetItemText(row, column));
            rows.push_back(line);
        }
        return rows;
    }
    static std::vector<std::string> FormatChoices(Editor& editor) {
        std::vector<std::string> texts;
        CTreeCtrlDlx& grid = editor.GetParameterGrid();
        CCellInfo* cell = grid.GetCell(grid.GetRootItem(), Editor::kColumnFormat);
        for (int i = 0; cell != nullptr && cell->m_pFirstChoices != nullptr &&
                        i < cell->m_pFirstChoices->GetCount();
             ++i)
            texts.push_back(Str(cell->m_pFirstChoices->m_texts[i]));
        return texts;
    }
    static std::string Label(Editor& editor) {
        CString text;
        editor.GetDlgItemText(Editor::IDC_METHOD_LABEL, text);
        return Str(text);
    }

    CObjectContainer* container = nullptr;
    CProjectItemObject* calculator = nullptr;
};

// Java's boolean, int array, Date and void, as the plug-in types them, in the editor's cells.
TEST_F(CallMethodBean, BeanMethodsShowTheirJavaTypes) {
    CActionItem* call = Item("AddToCart");
    ASSERT_NE(call, nullptr);
    Editor* editor = dynamic_cast<Editor*>(OpenEditor(call));
    ASSERT_NE(editor, nullptr);
    struct Case {
        const char* method;
        std::vector<std::string> rows;
        std::vector<std::string> formats;  // what the first row's Format offers
        bool noResult;
    };
    const Case cases[] = {
        {"negate", {"param1|boolean|Value||true"}, {"Value", "Variable"}, false},
        {"sum", {"param1|array of int|Variable|Request|true"}, {"Variable"}, false},
        // A Java object is passed by reference: only a variable can take it.
        {"sameAsLast", {"param1|java.util.Date|Variable|Request|true"}, {"Variable"}, false},
        {"nothing", {}, {}, true},
    };
    for (const Case& c : cases) {
        Drop(*editor, c.method);
        EXPECT_EQ(Label(*editor), std::string("comacmecallsCalculator.") + c.method);
        EXPECT_EQ(FormatChoices(*editor), c.formats) << c.method;
        EXPECT_EQ(editor->HasNoResult(), c.noResult) << c.method;
        EXPECT_EQ(Rows(*editor), c.rows) << c.method;
        if (std::string(c.method) == "negate") {
            // Java's boolean is a Bool: its value is chosen, not typed.
            CTreeCtrlDlx& grid = editor->GetParameterGrid();
            CCellInfo* cell = grid.GetCell(grid.GetRootItem(), Editor::kColumnValue);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->Kind(FALSE), corvane::controls::kCellTrueFalse);
        }
    }
    Close(editor);
}

}  // namespace
