#pragma once
// CAnimateCtrl and the window class "SysAnimate32" behind it (also made by dialog templates):
// a small picture that moves while it plays. A clip is a resource of type "AVI" (our own form:
// a PNG strip of square frames; other bytes play a drawn stand-in). Only whether the control
// shows and plays matters to the studio.
//
// GUI thread only.

#include "platform/afx/wnd.h"

constexpr DWORD ACS_CENTER = 0x0001;
constexpr DWORD ACS_TRANSPARENT = 0x0002;
constexpr DWORD ACS_AUTOPLAY = 0x0004;
constexpr DWORD ACS_TIMER = 0x0008;

constexpr UINT ACM_OPENA = WM_USER + 100;
constexpr UINT ACM_OPEN = ACM_OPENA;
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;

constexpr WORD ACN_START = 1;
constexpr WORD ACN_STOP = 2;

#define ANIMATE_CLASS "SysAnimate32"

class CAnimateCtrl : public CWnd {
    DECLARE_DYNAMIC(CAnimateCtrl)
public:
    CAnimateCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // FALSE when the clip does not exist; a null name closes the clip.
    BOOL Open(LPCSTR lpszFileName);
    BOOL Open(UINT nID);
    BOOL Close() { return Open(static_cast<LPCSTR>(nullptr)); }
    // nRep -1 repeats until Stop; frames nFrom to nTo (0xFFFF: the last).
    BOOL Play(UINT nFrom, UINT nTo, UINT nRep);
    BOOL Stop();
    BOOL Seek(UINT nTo);
    BOOL IsPlaying() const;
};

namespace corvane::afx {
// Registers the "SysAnimate32" class (done once, before the first template needs it).
void RegisterAnimateClass();
// The frame the control shows now (for tests): -1 without a clip.
int AnimateFrame(HWND hwnd);
}  // namespace corvane::afx
