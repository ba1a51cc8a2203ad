#pragma once
// The assembled studio with the properties window the program makes, and an example file open:
// helpers to select entries of its actions tree as the user does, to read the window's tabs and
// to count the broadcasts the pages send.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "model/query_specification.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/messages.h"
#include "studio/dialogs/action_pages.h"
#include "studio/dialogs/assign_pages.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/file_pages.h"
#include "studio/dialogs/property_dlg.h"
#include "studio/editors/editor_frames.h"
#include "studio/services/broadcast.h"

class PropertiesStudio : public EditorFramesStudio {
protected:
    void BeforeStart() override { corvane::dialogs::RegisterDialogs(); }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        properties = dynamic_cast<CPropertyDlg*>(frame->GetPropertyWindow());
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(listener.CreateEx(0, nullptr, "listener", WS_CHILD, 0, 0, 1, 1, frame->m_hWnd,
                                      nullptr));
        for (UINT code : {kBroadcastActionPropertiesChanged, kBroadcastFilePropertiesApplied})
            app->GetBroadcast().Register(&listener, code);
    }
    void TearDown() override {
        listener.DestroyWindow();
        EditorFramesStudio::TearDown();
    }

    // Opens a copy of the example and shows the properties window.
    void OpenExample(const char* name) {
        path = CopyExample(name, name);
        Open(path);
        ASSERT_NE(window, nullptr);
        frame->ShowPropertyWindow(TRUE);
        QApplication::processEvents();
    }
    CPropertyDlgSheet& Sheet() { return properties->GetSheet(); }
    // The tab captions, in order.
    std::vector<std::string> Tabs() {
        std::vector<std::string> tabs;
        for (int i = 0; i < Sheet().GetPageCount(); ++i)
            tabs.emplace_back(Sheet().GetPage(i)->GetCaption());
        return tabs;
    }
    std::string ActiveTab() {
        CPropertyPage* page = Sheet().GetActivePage();
        return page != nullptr ? std::string(page->GetCaption()) : "-";
    }
    template <class Page>
    Page* PageOf(corvane::dialogs::PageType type) {
        return dynamic_cast<Page*>(Sheet().PageOfType(type));
    }
    void SelectOnly(HTREEITEM hEntry) {
        Tree().SetFocus();
        Tree().SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR |
                                      TVXSEL_NOTIFY);
        QApplication::processEvents();
    }
    void Select(const char* action) { SelectOnly(Item(action)->GetTreeEntry(1)); }
    void SelectFile() { SelectOnly(Tree().GetFileEntry()); }
    // Makes the tab of the page the active one, as a click on it does.
    void Show(CPropertyPage* page) {
        ASSERT_TRUE(Sheet().SetActivePage(page));
        QApplication::processEvents();
    }
    static CWnd& Control(CPropertyPage& page, UINT id) { return *page.GetDlgItem(id); }
    static std::string Text(CPropertyPage& page, UINT id) {
        CString text;
        page.GetDlgItem(id)->GetWindowText(text);
        return std::string(text);
    }
    // Types into a control of a page as the user does: the control takes the focus first.
    static void Type(CPropertyPage& page, UINT id, const QString& text) {
        CWnd& control = Control(page, id);
        control.SetFocus();
        QTest::keyClicks(control.GetWidget(), text);
        QApplication::processEvents();
    }
    // Types at the end of an edit's text.
    static void Append(CPropertyPage& page, UINT id, const QString& text) {
        Control(page, id).SendMessage(EM_SETSEL, 0x7FFF, 0x7FFF);
        Type(page, id, text);
    }
    static void Click(CPropertyPage& page, UINT id) {
        page.GetDlgItem(id)->SendMessage(BM_CLICK, 0, 0);
        QApplication::processEvents();
    }
    std::string Comments(const char* action) {
        CText text;
        Item(action)->GetSpecification()->GetComments(text);
        return text.IsEmpty() ? std::string() : std::string(text.GetString());
    }

    CPropertyDlg* properties = nullptr;
    std::string path;
    CWnd listener;
};
