#pragma once
// Data transfer of the class library's OLE support: the clipboard and drag and drop of text
// (CF_TEXT) and of dropped files (CF_HDROP) between windows.
//
// COleDataSource caches global memory blocks by format. SetClipboard puts its text on the
// layer's clipboard (clipboard.h); DoDragDrop asks the modal service (Kind::kDragDrop, so a
// test answers with the effect, and may drop the source on a registered target with
// corvane::ole::DropOnto from its callback) and otherwise runs a Qt drag of text/plain.
// COleDataObject reads what a drop or the clipboard offers; a drag started by this program
// offers every format its source cached. COleDropTarget makes a window take Qt drops of text
// and of file lists and hands them to its virtuals with the point in client coordinates.
//
// Texts are Windows-1252 with CR LF line ends inside and LF outside, as on the clipboard.
// The OLE start-up and lock calls are counters: nothing else needs initialising here.
//
// GUI thread only, except the lock counters, which any thread may change.

#include <QtCore/qnamespace.h>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/cmd_target.h"
#include "platform/core/afx_file.h"
#include "platform/core/afx_geometry.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/messages.h"

class CWnd;
class QMimeData;
class QObject;
class QWidget;

using CLIPFORMAT = WORD;
using DROPEFFECT = DWORD;

constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;

// The Alt key in the key state of drag and drop (mouse messages have no bit for it).
constexpr DWORD MK_ALT = 0x0020;

constexpr DWORD TYMED_HGLOBAL = 1;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    void* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

// Only global memory travels here.
struct STGMEDIUM {
    DWORD tymed;
    HGLOBAL hGlobal;
    void* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

// Always TRUE.
BOOL AfxOleInit();
// The application's OLE lock: documents and servers keep it alive while the count is above
// zero. AfxOleCanExitApp is TRUE at zero; the count never goes below zero.
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();
// Whether the user (not an automation client) controls the application.
void AfxOleSetUserCtrl(BOOL userCtrl);
BOOL AfxOleGetUserCtrl();

// The source side's say during a drag; the layer's drags need nothing of it.
class COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)

public:
    COleDropSource() = default;
};

class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)

public:
    COleDataSource() = default;
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes the block (freed with the source); a block cached again for the same format
    // replaces the old one.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL block, LPFORMATETC formatEtc = nullptr);
    // Only TYMED_HGLOBAL media are taken (the block, as CacheGlobalData).
    void CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc = nullptr);
    // Frees every cached block.
    void Empty();

    // The clipboard takes the source (made with new): it gets the text, and the source lives
    // until another source takes the clipboard or FlushClipboard.
    void SetClipboard();
    static void FlushClipboard();
    static COleDataSource* GetClipboardOwner();

    // Runs the drag; the effect the drop took (DROPEFFECT_NONE when cancelled), never one
    // outside allowedEffects. The start rectangle is accepted and not waited on: callers
    // start dragging once the mouse has left their drag rectangle.
    DROPEFFECT DoDragDrop(DWORD allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE |
                                                 DROPEFFECT_LINK,
                          LPCRECT startDragRect = nullptr, COleDropSource* dropSource = nullptr);

    // The bytes of a cached format (the block's whole size); null when not cached.
    const std::string* CachedBytes(CLIPFORMAT format) const;
    std::vector<CLIPFORMAT> CachedFormats() const;

private:
    std::map<CLIPFORMAT, HGLOBAL> cache_;
    mutable std::map<CLIPFORMAT, std::string> bytes_;  // read from the blocks on demand
};

// What a drop or the clipboard offers, read once when attached.
class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() = default;
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // What the clipboard holds now. FALSE when it holds nothing this layer reads.
    BOOL AttachClipboard();
    // The data of a Qt drop (or any MIME data); a drag of this program's own source reads the
    // source's formats.
    void AttachMimeData(const QMimeData* data);
    // A source of this program, read as it is now.
    void AttachSource(const COleDataSource* source);
    void Release();
    BOOL IsAttached() const { return attached_; }

    BOOL IsDataAvailable(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr) const;
    // A new block with the data that the caller frees: CF_TEXT as text and a NUL; CF_HDROP as
    // an HDROP for DragQueryFile (freed with DragFinish). Null when not offered.
    HGLOBAL GetGlobalData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr) const;
    // The data as a new memory file (a CSharedFile the caller deletes); null when not offered.
    CFile* GetFileData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr) const;
    // The text as UTF-8 with CR LF per break, every character of another program's text kept
    // (CF_TEXT shows '?' for one without a 1252 byte); FALSE when no text is offered.
    BOOL GetTextUtf8(std::string* text) const;

    // The dropped files (Windows-1252 paths).
    const std::vector<std::string>& Files() const { return files_; }

private:
    bool attached_ = false;
    std::map<CLIPFORMAT, std::string> formats_;  // bytes as a block holds them
    std::vector<std::string> files_;
    std::string textUtf8_;  // of a Qt drop; empty: taken from CF_TEXT
};

// Makes a window a drop target. The virtuals get the window, the offered data, the key state
// (MK_*) and the point in the window's client coordinates; the effect they answer is the
// drop's action (DROPEFFECT_NONE refuses the drop there). OnDrop is called with the effect of
// the last OnDragOver; when that was DROPEFFECT_NONE the drop is refused and OnDragLeave is
// called instead.
class COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)

public:
    COleDropTarget();
    ~COleDropTarget() override;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // FALSE for a window without a handle or one that has a target already.
    BOOL Register(CWnd* wnd);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState,
                                   CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState,
                                  CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    virtual BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point);
    // (DROPEFFECT)-1 (the default) lets OnDrop handle the drop.
    virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);
    // Scrolling while dragging is left to the target; DROPEFFECT_NONE here.
    virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

    HWND GetRegisteredWindow() const { return hwnd_; }

    // The drag steps, for the Qt events and for drops simulated in-process: each answers the
    // effect. The data object lives from Enter to Leave or Drop.
    DROPEFFECT Enter(COleDataObject* data, DWORD keyState, CPoint point);
    DROPEFFECT Over(DWORD keyState, CPoint point, DROPEFFECT allowed);
    void Leave();
    DROPEFFECT Drop(CPoint point, DROPEFFECT allowed);

private:
    class EventFilter;
    HWND hwnd_ = nullptr;
    QPointer<QWidget> widget_;
    bool acceptedDropsBefore_ = false;
    std::unique_ptr<EventFilter> filter_;
    std::unique_ptr<COleDataObject> data_;
    DROPEFFECT lastEffect_ = DROPEFFECT_NONE;
};

namespace corvane::ole {

// The target registered on a window (null when none).
COleDropTarget* TargetOf(HWND hWnd);
// A whole drag of the source over a registered window, ending with a drop at the point
// (client coordinates): enter, one move, drop. The effect of the drop (DROPEFFECT_NONE when
// there is no target or it refused). For the callbacks that answer DoDragDrop in tests.
DROPEFFECT DropOnto(HWND hWnd, const COleDataSource* source, POINT point, DWORD keyState,
                    DROPEFFECT allowed);
// The MK_* key state of Qt's buttons and modifiers.
DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace corvane::ole
