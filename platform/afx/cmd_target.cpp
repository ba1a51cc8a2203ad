#include "platform/afx/cmd_target.h"

#include <memory>

#include <QAction>
#include <QCursor>
#include <QGuiApplication>

#include "platform/afx/wnd.h"
#include "platform/core/codepage.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

namespace {

// Message maps are static tables, so below the registered messages' range (where a map entry's
// number is read from a variable) the entry a class's map gives a message never changes. Every
// message walks its class's chain of maps, so the answers are kept in a small table per thread.
constexpr UINT kFirstRegisteredMessage = 0xC000;

struct MessageEntryCache {
    struct Slot {
        const AFX_MSGMAP* map = nullptr;
        UINT message = 0;
        const AFX_MSGMAP_ENTRY* entry = nullptr;
    };
    static constexpr size_t kSlots = 1024;
    Slot m_slots[kSlots];

    Slot& SlotOf(const AFX_MSGMAP* map, UINT message) {
        const auto key =
            reinterpret_cast<uintptr_t>(map) ^ (static_cast<uintptr_t>(message) * 0x9E3779B1u);
        return m_slots[(key ^ (key >> 12)) & (kSlots - 1)];
    }
};

const AFX_MSGMAP_ENTRY* SearchMessageMaps(const AFX_MSGMAP* map, UINT message) {
    for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nMessage == AFX_REGISTERED_MESSAGE && e->pnRegisteredMessage != nullptr) {
                if (*e->pnRegisteredMessage == message && message != 0)
                    return e;
                continue;
            }
            if (e->nMessage == message && message != WM_COMMAND && message != WM_NOTIFY)
                return e;
        }
    }
    return nullptr;
}

// The commands and notifications a class's chain of maps has no entry for, by the same reasoning.
// A notification the control sends for every item it deletes walks the chains of the control,
// its parent and the parent's document each time; most find nothing.
struct CommandMissCache {
    struct Slot {
        const AFX_MSGMAP* map = nullptr;
        int code = 0;
        UINT id = 0;
    };
    static constexpr size_t kSlots = 1024;
    Slot m_slots[kSlots];

    Slot& SlotOf(const AFX_MSGMAP* map, int code, UINT id) {
        const auto key = reinterpret_cast<uintptr_t>(map) ^
                         (static_cast<uintptr_t>(static_cast<UINT>(code)) * 0x9E3779B1u) ^
                         (static_cast<uintptr_t>(id) * 0x85EBCA6Bu);
        return m_slots[(key ^ (key >> 12)) & (kSlots - 1)];
    }
};

}  // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message) {
    if (map == nullptr || message >= kFirstRegisteredMessage)
        return SearchMessageMaps(map, message);
    thread_local MessageEntryCache cache;
    MessageEntryCache::Slot& slot = cache.SlotOf(map, message);
    if (slot.map != map || slot.message != message) {
        slot.entry = SearchMessageMaps(map, message);
        slot.map = map;
        slot.message = message;
    }
    return slot.entry;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const bool isUpdate = nCode == CN_UPDATE_COMMAND_UI;
    UINT message = WM_COMMAND;
    UINT code16 = 0;
    if (!isUpdate) {
        const UINT hi = HIWORD(static_cast<UINT>(nCode));
        if (hi != 0)
            message = hi;
        code16 = LOWORD(static_cast<UINT>(nCode));
    }
    const UINT updateCode = static_cast<UINT>(CN_UPDATE_COMMAND_UI);
    const AFX_MSGMAP* const mostDerived = GetMessageMap();
    // On the heap: a large thread-local block is carved from every thread's stack, and some
    // threads of the Java machine have little stack.
    thread_local std::unique_ptr<CommandMissCache> misses;
    if (!misses)
        misses = std::make_unique<CommandMissCache>();
    CommandMissCache::Slot& miss = misses->SlotOf(mostDerived, nCode, nID);
    if (mostDerived != nullptr && miss.map == mostDerived && miss.code == nCode && miss.id == nID)
        return FALSE;
    bool matched = false;
    for (const AFX_MSGMAP* map = mostDerived; map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nMessage != message)
                continue;
            if (isUpdate != (e->nCode == updateCode))
                continue;
            if (!isUpdate && LOWORD(e->nCode) != code16)
                continue;
            if (nID < e->nID || nID > e->nLastID)
                continue;
            matched = true;
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pfn = e->pfn;
                return TRUE;
            }
            AFX_MSGCALL call{message, 0, 0, nID, nCode, pExtra, 0};
            if (e->pfn(this, call))
                return TRUE;
            // An _EX handler declined: later entries and base maps may still take it.
        }
    }
    if (!matched)
        miss = {mostDerived, nCode, nID};
    return FALSE;
}

namespace {
int g_waitCursorCount = 0;
}

void CCmdTarget::BeginWaitCursor() {
    if (qGuiApp != nullptr)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_waitCursorCount;
}

void CCmdTarget::EndWaitCursor() {
    if (g_waitCursorCount == 0)
        return;
    --g_waitCursorCount;
    if (qGuiApp != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

void CCmdTarget::RestoreWaitCursor() {
    if (g_waitCursorCount > 0 && qGuiApp != nullptr)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CCmdUI::Enable(BOOL bOn) {
    m_bEnableChanged = TRUE;
    if (m_pAction != nullptr) {
        m_pAction->setEnabled(bOn != FALSE);
        return;
    }
    if (m_pOther != nullptr) {
        if (!bOn && CWnd::GetFocus() == m_pOther && m_pOther->GetParent() != nullptr)
            m_pOther->GetParent()->SetFocus();
        m_pOther->EnableWindow(bOn);
    }
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pAction != nullptr) {
        m_pAction->setCheckable(true);
        m_pAction->setChecked(nCheck != 0);
        return;
    }
    if (m_pOther != nullptr)
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR lpszText) {
    if (m_pAction != nullptr) {
        // Keep the shortcut text after the tab, as the menu showed it.
        QString text = QStringFromCp1252(lpszText);
        const QString old = m_pAction->text();
        const qsizetype tab = old.indexOf(QLatin1Char('\t'));
        if (tab >= 0 && !text.contains(QLatin1Char('\t')))
            text += old.mid(tab);
        m_pAction->setText(text);
        return;
    }
    if (m_pOther != nullptr)
        m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE;
    m_bEnableChanged = FALSE;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        const BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(hasHandler);
    }
    return handled;
}
