#pragma once
// What the controls' tests share: the dialogs of the libraries above the controls as small real
// modal dialogs the test answers through the modal service, and the hosts through which the
// controls reach them. Main thread of a test with the platform's GUI running.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/menu.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_collections.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/workspace/core/ds_pref.h"

namespace corvane::test {

constexpr UINT kMetaTagDialogId = 166;
constexpr UINT kCustomColumnDialogId = 217;

// The Insert Meta Tag or the custom-column dialog: asks the modal service, as a real dialog
// does; the answer's callback may set the text it returns.
class ScriptedTextDialog : public controls::ICustomColumnTextDialog,
                           public controls::IMetaTagDialog {
public:
    explicit ScriptedTextDialog(UINT id, CString entered = CString())
        : entered(std::move(entered)), m_id(id) {}
    void SetText(const CString& text) override { opened = text; }
    INT_PTR DoModal() override {
        modal::Request request;
        request.kind = modal::Kind::kDialog;
        request.id = m_id;
        request.caption = m_id == kCustomColumnDialogId ? "Custom Column Entry" : "Insert Meta Tag";
        request.text = static_cast<LPCSTR>(opened);
        request.cancelResult = IDCANCEL;
        request.object = this;
        const auto answer = modal::Consult(request);
        if (!answer)
            return IDCANCEL;
        return answer->callback ? answer->callback(request) : answer->result;
    }
    CString GetText() override { return entered; }
    void SetActionItemList(CPtrList* items) override { actionItems = items; }
    CString GetMetaTag() override { return entered; }

    CString opened;
    CString entered;
    CPtrList* actionItems = nullptr;

private:
    UINT m_id;
};

// Answers the dialog with OK and the text; *opened receives the text it opened with.
inline void ExpectTextDialog(UINT id, const char* text, std::string* opened = nullptr) {
    const std::string entered = text;
    modal::ExpectDialog(id, [entered, opened](const modal::Request& request) {
        auto* dialog = static_cast<ScriptedTextDialog*>(request.object);
        if (opened != nullptr)
            *opened = static_cast<LPCSTR>(dialog->opened);
        dialog->entered = entered.c_str();
        return static_cast<int>(IDOK);
    });
}

// The main frame's side as the shell installs it, when only the Insert Meta Tag dialog matters:
// insert mode, no word wrap, no find, no broadcasts.
class QuietSmartEditHost : public controls::SmartEditHost {
public:
    BOOL GetInsertMode() override { return TRUE; }
    void SetInsertMode(BOOL) override {}
    BOOL GetWordWrap() override { return FALSE; }
    void SetFindString(const CString&) override {}
    void ShowFindDialog(CWnd*, CSmartEdit*, void*) override {}
    CPtrList* GetActionItemList(CWnd*) override { return nullptr; }
    CBroadcastNotify* GetBroadcastNotify() override { return nullptr; }
    std::unique_ptr<controls::IMetaTagDialog> CreateMetaTagDialog() override {
        return std::make_unique<ScriptedTextDialog>(kMetaTagDialogId, metaTag);
    }
    // What the dialog gives when its answer does not set a text.
    CString metaTag = "<@VAR x>";
};

// The shell's side of the grids: records the data sources made current and the renames.
class TestGridHost : public controls::GridListHost {
public:
    void SetCurrentDataSource(const CDSPref& definition) override {
        current.emplace_back(static_cast<LPCSTR>(definition.GetName()));
    }
    std::unique_ptr<controls::ICustomColumnTextDialog> CreateCustomColumnDialog() override {
        return std::make_unique<ScriptedTextDialog>(kCustomColumnDialogId);
    }
    void RenameCustomColumn(CWnd* parent, const CString& oldText, const CString& newText) override {
        renames.push_back({parent, std::string(oldText) + "->" + std::string(newText)});
    }
    std::vector<std::string> current;
    std::vector<std::pair<CWnd*, std::string>> renames;
};

// The window that owns a control's document: answers the change question as told and counts
// the changes.
class ChangeOwner : public CWnd {
public:
    LRESULT allowChanges = 1;
    int modified = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ACTIONEDIT_QUERY:
                return allowChanges;
            case WM_ACTIONMODIFIED:
                ++modified;
                return 1;
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

// Deletes the row records of a list, as the owning window does.
inline void DeleteRecords(CPtrList& records) {
    POSITION pos = records.GetHeadPosition();
    while (pos != nullptr)
        delete static_cast<CObject*>(records.GetNext(pos));
    records.RemoveAll();
}
inline void DeleteRecords(CObList& records) {
    POSITION pos = records.GetHeadPosition();
    while (pos != nullptr)
        delete records.GetNext(pos);
    records.RemoveAll();
}

// Another window that rows can be dragged to: keeps the drag messages it hears and the data
// dropped on it.
class DragDropTarget : public CWnd {
public:
    std::vector<UINT> heard;
    std::vector<LPARAM> dropped;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAGDROP_ENTER || message == WM_DRAGDROP_LEAVE ||
            message == WM_DRAGDROP_OVER) {
            heard.push_back(message);
            return 0;
        }
        if (message == WM_DRAGDROP_DATA) {
            dropped.push_back(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Answers the next popup menu with what the callback returns.
inline void ExpectPopup(std::function<int(CMenu*)> inspect) {
    corvane::modal::Expectation expectation;
    expectation.kind = corvane::modal::Kind::kPopupMenu;
    expectation.answer.callback = [inspect](const corvane::modal::Request& request) {
        return inspect(static_cast<CMenu*>(request.object));
    };
    corvane::modal::Expect(expectation);
}

// The commands of a pop-up menu as it was offered (separators skipped) and which were greyed.
struct OfferedMenu {
    std::vector<UINT> ids;
    std::vector<bool> greyed;

    void Read(CMenu* menu) {
        ids.clear();
        greyed.clear();
        for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
            const UINT id = menu->GetMenuItemID(static_cast<int>(i));
            if (id == 0)
                continue;
            ids.push_back(id);
            greyed.push_back((menu->GetMenuState(i, MF_BYPOSITION) & MF_GRAYED) != 0);
        }
    }
};

}  // namespace corvane::test
