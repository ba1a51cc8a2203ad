#pragma once
// Command targets and message maps.
//
// A class that handles messages or commands declares DECLARE_MESSAGE_MAP() in its body and lists
// its handlers between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP() in its source file.
// Handlers are named as member pointers of the class: ON_COMMAND(ID_FILE_NEW,
// &CMyApp::OnFileNew). Lookup walks the class's map, then its base class's, and so on; the first
// matching entry wins.
//
// Commands (WM_COMMAND from menus, accelerators and controls, WM_NOTIFY from controls and the
// command-UI updates) are routed through OnCmdMsg: a view passes on to its document, a frame
// asks its active view first, then itself, then the application (an MDI frame asks its active
// child frame before all that).
//
// Thread-safety: message maps are immutable; targets are used on the GUI thread only.

#include "platform/core/afx_object.h"
#include "platform/win32/messages.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;
class QAction;

// The call a message-map entry receives: the message and, for routed commands, the command id,
// the notification code and the routing's extra pointer (CCmdUI* for updates, AFX_NOTIFY* for
// notifications). A handler of a window message stores its answer in result.
struct AFX_MSGCALL {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;
    int nCode;
    void* pExtra;
    LRESULT result;
};

// Returns TRUE when the message or command was handled (the _EX entry kinds may decline).
using AFX_PTHUNK = BOOL (*)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message, WM_COMMAND, WM_NOTIFY or a reflected message
    UINT nCode;     // notification code of commands and notifications
    UINT nID;       // first command or control id
    UINT nLastID;   // last id of a range
    const UINT* pnRegisteredMessage;  // ON_REGISTERED_MESSAGE: the variable holding the number
    AFX_PTHUNK pfn;                   // null ends the map
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The extra pointer of routed notifications.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled instead of calling the handler when OnCmdMsg is asked whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PTHUNK pfn;
};

// Notification codes of the command routing (nCode of OnCmdMsg).
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Marks the entries of ON_REGISTERED_MESSAGE (the number is read from the variable).
constexpr UINT AFX_REGISTERED_MESSAGE = 0xC000;

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        using ThisClass [[maybe_unused]] = theClass;    \
        using TheBaseClass = baseClass;                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, 0, nullptr, nullptr }                                                              \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

#define CORVANE_THUNK(body)                        \
    [](CCmdTarget* _t, AFX_MSGCALL& _c) -> BOOL {  \
        auto* _self = static_cast<ThisClass*>(_t); \
        (void)_self;                               \
        (void)_c;                                  \
        body                                       \
    }

// Commands: void handler(); _EX: BOOL handler(UINT id) that may decline; _RANGE: void
// handler(UINT id).
#define ON_COMMAND(id, memberFxn)                                                                \
    {                                                                                            \
        WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id), \
            nullptr, CORVANE_THUNK((_self->*(memberFxn))(); return TRUE;)                        \
    }                                                                                            \
    ,
#define ON_COMMAND_EX(id, memberFxn)                                                             \
    {                                                                                            \
        WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id), \
            nullptr, CORVANE_THUNK(return (_self->*(memberFxn))(_c.nID) ? TRUE : FALSE;)         \
    }                                                                                            \
    ,
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                           \
    {                                                                     \
        WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), \
            static_cast<UINT>(idLast), nullptr,                           \
            CORVANE_THUNK((_self->*(memberFxn))(_c.nID); return TRUE;)    \
    }                                                                     \
    ,
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                              \
    {                                                                           \
        WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id),       \
            static_cast<UINT>(idLast), nullptr,                                 \
            CORVANE_THUNK(return (_self->*(memberFxn))(_c.nID) ? TRUE : FALSE;) \
    }                                                                           \
    ,

// Command-UI updates: void handler(CCmdUI*). A handler that calls ContinueRouting() passes the
// update on to the next target.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                      \
    {                                                                                            \
        WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id),              \
            static_cast<UINT>(id), nullptr,                                                      \
            CORVANE_THUNK(                                                                       \
                return AfxCallUpdateHandler(_self, memberFxn, static_cast<CCmdUI*>(_c.pExtra));) \
    }                                                                                            \
    ,
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                        \
    {                                                                                            \
        WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id),              \
            static_cast<UINT>(idLast), nullptr,                                                  \
            CORVANE_THUNK(                                                                       \
                return AfxCallUpdateHandler(_self, memberFxn, static_cast<CCmdUI*>(_c.pExtra));) \
    }                                                                                            \
    ,

// Control notifications through WM_COMMAND: void handler().
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                    \
    {                                                                                             \
        WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
            nullptr, CORVANE_THUNK((_self->*(memberFxn))(); return TRUE;)                         \
    }                                                                                             \
    ,
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)               \
    {                                                                      \
        WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), \
            static_cast<UINT>(idLast), nullptr,                            \
            CORVANE_THUNK((_self->*(memberFxn))(_c.nID); return TRUE;)     \
    }                                                                      \
    ,
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)

// Notifications through WM_NOTIFY: void handler(NMHDR*, LRESULT*); _EX: BOOL handler(UINT id,
// NMHDR*, LRESULT*) that may decline.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                    \
    {                                                                                            \
        WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
            nullptr,                                                                             \
            CORVANE_THUNK(auto* _n = static_cast<AFX_NOTIFY*>(_c.pExtra);                        \
                          (_self->*(memberFxn))(_n->pNMHDR, _n->pResult); return TRUE;)          \
    }                                                                                            \
    ,
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                     \
    {                                                                                           \
        WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id),                       \
            static_cast<UINT>(idLast), nullptr,                                                 \
            CORVANE_THUNK(auto* _n = static_cast<AFX_NOTIFY*>(_c.pExtra);                       \
                          (_self->*(memberFxn))(_c.nID, _n->pNMHDR, _n->pResult); return TRUE;) \
    }                                                                                           \
    ,
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                  \
    {                                                                                             \
        WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id),  \
            nullptr,                                                                              \
            CORVANE_THUNK(auto* _n = static_cast<AFX_NOTIFY*>(_c.pExtra);                         \
                          return (_self->*(memberFxn))(_c.nID, _n->pNMHDR, _n->pResult) ? TRUE    \
                                                                                        : FALSE;) \
    }                                                                                             \
    ,

// Notifications reflected to the control that sent them (its parent sees them only when the
// control does not handle them; the _EX form may decline).
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                       \
    {                                                                                   \
        WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, nullptr,     \
            CORVANE_THUNK(auto* _n = static_cast<AFX_NOTIFY*>(_c.pExtra);               \
                          (_self->*(memberFxn))(_n->pNMHDR, _n->pResult); return TRUE;) \
    }                                                                                   \
    ,
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                             \
    {                                                                                            \
        WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, nullptr,              \
            CORVANE_THUNK(auto* _n = static_cast<AFX_NOTIFY*>(_c.pExtra);                        \
                          return (_self->*(memberFxn))(_n->pNMHDR, _n->pResult) ? TRUE : FALSE;) \
    }                                                                                            \
    ,
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                   \
    {                                                                                \
        WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, nullptr, \
            CORVANE_THUNK((_self->*(memberFxn))(); return TRUE;)                     \
    }                                                                                \
    ,
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                \
    {                                                                                \
        WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, nullptr, \
            CORVANE_THUNK(return (_self->*(memberFxn))() ? TRUE : FALSE;)            \
    }                                                                                \
    ,

// Any message by number: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                           \
    {                                                                                            \
        static_cast<UINT>(message), 0, 0, 0, nullptr,                                            \
            CORVANE_THUNK(_c.result = (_self->*(memberFxn))(_c.wParam, _c.lParam); return TRUE;) \
    }                                                                                            \
    ,
// A message whose number RegisterWindowMessage gave; the variable is read at dispatch time.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                       \
    {                                                                                            \
        AFX_REGISTERED_MESSAGE, 0, 0, 0, &(nMessageVariable),                                    \
            CORVANE_THUNK(_c.result = (_self->*(memberFxn))(_c.wParam, _c.lParam); return TRUE;) \
    }                                                                                            \
    ,

// Calls an update handler and tells whether routing stops (it does unless the handler asked to
// continue).
template <typename T, typename F>
BOOL AfxCallUpdateHandler(T* self, F memberFxn, CCmdUI* pCmdUI);

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command, a command-UI update or a notification (nCode = MAKELONG(code,
    // WM_NOTIFY)) to this target's map. With pHandlerInfo only tells whether a handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The wait cursor of long operations (nests).
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The entry for a window message (not a command) in the map chain, or null.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
};

// Shows the wait cursor while it lives.
class CWaitCursor {
public:
    CWaitCursor() { target_.BeginWaitCursor(); }
    ~CWaitCursor() { target_.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { target_.RestoreWaitCursor(); }

private:
    CCmdTarget target_;
};

// Updates one user-interface element (menu item, status pane, control) for a command id.
// Handlers call Enable/SetCheck/SetRadio/SetText; DoUpdate routes the update and, when nobody
// handles it and disabling is asked, disables elements whose command has no handler.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    // The menu item being updated (the layer's menus are Qt actions).
    QAction* m_pAction = nullptr;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

template <typename T, typename F>
BOOL AfxCallUpdateHandler(T* self, F memberFxn, CCmdUI* pCmdUI) {
    pCmdUI->m_bContinueRouting = FALSE;
    (self->*memberFxn)(pCmdUI);
    return pCmdUI->m_bContinueRouting ? FALSE : TRUE;
}
