#pragma once
// The assembled studio with an example application file copied into the test's folder and
// opened: its document and its Actions tab's window.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "model/action_node.h"
#include "platform/afx/cmd_target.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/assembled_studio.h"
#include "studio/editors/action_item.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/query_doc_frame.h"
#include "studio/shell/zaf_document.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"
#include "tests/studio/editors/updated_state.h"

// The nesting of the saved file's program as python's xml.etree reads it: names in order,
// children in brackets.
inline std::string ProgramNesting(const std::string& file) {
    const std::string command =
        "python3 -c \"\n"
        "import sys, xml.etree.ElementTree as ET\n"
        "def walk(e):\n"
        "    return ' '.join(c.get('Ref') + ('(' + walk(c) + ')' if len(c) else '') for c in e)\n"
        "print(walk(ET.parse(sys.argv[1]).getroot().find('Program')))\n"
        "\" '" +
        file + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class EditorsStudio : public AssembledStudioTest {
protected:
    EditorsStudio() : AssembledStudioTest("editors") {}

    static std::string Example(const char* name) {
        return corvane::test::ReadFile(corvane::test::RepositoryFolder() + "/examples/" + name);
    }
    // A copy of an example in the test's folder.
    std::string CopyExample(const char* name, const char* as) {
        const std::string path = folder + "/" + as;
        EXPECT_TRUE(corvane::test::WriteFile(path, Example(name)));
        return path;
    }

    // Opens the file and answers its document and its Actions tab's window.
    CZAFDocument* Open(const std::string& path) {
        document = dynamic_cast<CZAFDocument*>(app->OpenDocumentFile(path.c_str()));
        EXPECT_NE(document, nullptr);
        // The opening's announcement is posted; its receiver releases it.
        QApplication::processEvents();
        auto* child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
        EXPECT_NE(child, nullptr);
        window = child != nullptr
                     ? dynamic_cast<CZAFActionsWindow*>(child->GetTabWindow().GetTabWnd(0))
                     : nullptr;
        EXPECT_NE(window, nullptr);
        return document;
    }

    // One pane of a class file's window in a frame of its own.
    CFrameWnd* ClassFileFrame(CZCFDocument* classFile, CRuntimeClass* viewClass,
                              const CRect& rect) {
        CCreateContext context;
        context.m_pCurrentDoc = classFile;
        context.m_pNewViewClass = viewClass;
        auto* child = new CMDIChildZCFDocWnd;
        EXPECT_TRUE(child->Create(nullptr, "class file",
                                  WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rect, frame,
                                  &context));
        child->InitialUpdateFrame(classFile, TRUE);
        return child;
    }
    // A class file in a frame of its own, its actions view as the frame's view (the class-file
    // window's other panes left out). The caller closes the document.
    CZCFDocument* OpenClassFileInFrame(const std::string& path) {
        auto* classFile = new CZCFDocument;
        EXPECT_TRUE(classFile->OnOpenDocument(path.c_str()));
        classFile->SetPathName(path.c_str(), FALSE);
        ClassFileFrame(classFile, RUNTIME_CLASS(CZCFActionView), CRect(10, 10, 500, 400));
        return classFile;
    }

    // Storage's reading of a saved file.
    static std::unique_ptr<TZeltaFile> Read(const std::string& file) {
        auto model = std::make_unique<TZeltaFile>(0);
        TDataFile in;
        const CText name(file.c_str());
        EXPECT_EQ(in.Open(&name, TDiskFile::kModeReadAll), 0);
        in.SetName(name);
        TQuerySpecificationServer factory;
        EXPECT_EQ(model->Load(&in, &factory, nullptr, false, true), 0);
        in.Close();
        return model;
    }
    // The action of that name in a model; null when there is none.
    static TQuerySpecification* FindAction(TZeltaFile& model, const char* name) {
        for (TActionNode* node = model.GetActionTree(); node != nullptr;
             node = TActionNode::NextPreOrder(node, model.GetActionTree())) {
            if (node->specification != nullptr &&
                std::string(node->specification->GetName().GetString()) == name)
                return node->specification;
        }
        return nullptr;
    }

    CActionTreeCtrl& Tree() { return window->GetTreeCtrl(); }
    // The item of the action of that name in the window's list.
    CActionItem* Item(const char* name) {
        CPtrList* list = window->GetActionItemList();
        for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(list->GetNext(pos));
            if (pItem->GetName() == name)
                return pItem;
        }
        return nullptr;
    }

    CZAFDocument* document = nullptr;
    CZAFActionsWindow* window = nullptr;
};
