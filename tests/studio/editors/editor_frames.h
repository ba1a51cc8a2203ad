#pragma once
// An opened example file whose actions get their editors as the studio shows them: the view of
// the class the editor table names for the action's type, in the studio's own editor frame with
// an editor document, bound as the action's frame editor or as the editor beside the markup
// pane's tree.

#include <QApplication>
#include <string>

#include "platform/afx/frame_wnd.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/win32/messages.h"
#include "studio/editors/action_window.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/core/editor_table.h"
#include "studio/editors/editors_fixture.h"
#include "studio/shell/child_frames.h"

class EditorFramesStudio : public EditorsStudio {
protected:
    // The editor of the item (of the given class, else the one the table names); null when it
    // could not be made.
    CActionWindow* OpenEditor(CActionItem* item, bool pane = false,
                              CRuntimeClass* viewClass = nullptr) {
        CCreateContext context;
        auto* editorDocument = new CActionWindowDoc;
        context.m_pCurrentDoc = editorDocument;
        context.m_pNewViewClass =
            viewClass != nullptr ? viewClass : corvane::editors::EditorViewClass(item->GetType());
        auto* child = new CMDIChildActionWnd;
        if (!child->Create(nullptr, "editor", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                           CRect(10, 10, 400, 300), frame, &context))
            return nullptr;
        child->InitialUpdateFrame(editorDocument, TRUE);
        auto* editor = dynamic_cast<CActionWindow*>(child->GetActiveView());
        if (editor == nullptr)
            return nullptr;
        editorDocument->SetItem(item, window->GetActionItemList());
        editor->SetOwnerDocument(document);
        editor->SetTreeCtrl(&Tree());
        if (pane)
            item->SetPaneEditor(editor);
        else
            item->SetFrameEditor(editor);
        editor->SetAction(item, window->GetActionItemList());
        editor->UpdateCommandFlags(item->GetType());
        editor->UpdateFrameTitle();
        return editor;
    }
    template <class Editor>
    Editor* OpenAs(CActionItem* item, bool pane = false) {
        return dynamic_cast<Editor*>(OpenEditor(item, pane));
    }

    // Closes the editor's frame, as its close box does.
    static void Close(CActionWindow* editor) {
        if (CFrameWnd* child = editor != nullptr ? editor->GetParentFrame() : nullptr)
            child->DestroyWindow();
    }

    // The editor's frame out of its tab, at the place and size it chose for itself (a maximised
    // frame keeps them aside for when it is restored).
    static CRect RestoredFrameRect(CActionWindow* editor) {
        CRect rect;
        auto* child = dynamic_cast<CMDIChildWnd*>(editor->GetParentFrame());
        if (child == nullptr)
            return rect;
        if (child->IsZoomed()) {
            child->MDIRestore();
            corvane::win::PumpMessages();
            QApplication::processEvents();
        }
        child->GetWindowRect(&rect);
        return rect;
    }

    // Saves the document into its file and answers the file's text.
    std::string Save(const std::string& path) {
        EXPECT_TRUE(document->OnSaveDocument(path.c_str()));
        return corvane::test::ReadFile(path);
    }
};
