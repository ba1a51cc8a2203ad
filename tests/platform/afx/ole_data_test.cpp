// OLE data transfer: the clipboard through a data source, drops of Qt drag events on a
// registered target, drags answered by the test, and the application lock counters.

#include "platform/afx/ole_data.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/core/global_memory.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"

namespace {

using corvane::test::GuiTest;

// Checks the OLE transfer classes from both ends: global memory blocks go in through a
// COleDataSource and come back through a COleDataObject, while drops arrive as Qt events sent to a
// window's client widget. RecordingTarget turns each virtual call into a DropCall, so a test can
// compare whole sequences such as enter, over, drop or enter, over, leave. Block and Bytes convert
// between strings and memory blocks by length, which is why texts carry their closing NUL
// explicitly. The fixtures give back shared state, the clipboard owner and the registered target,
// before the base teardown runs.
HGLOBAL Block(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// GlobalSize sets the length, not a terminator, so a NUL stored in the block is part of the
// result: kText with its NUL gives 10 bytes. The block stays the caller's to free.
std::string Bytes(HGLOBAL block) {
    std::string out(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// Sizes the buffer from GetLength, then cuts it to what Read delivered, so a short read gives a
// shorter string and not trailing zeros. The file stays the caller's.
std::string FileText(CFile* file) {
    std::string out(static_cast<size_t>(file->GetLength()), '\0');
    out.resize(file->Read(out.data(), static_cast<UINT>(out.size())));
    return out;
}

// "caf\xE9": é in the studio's code page.
const std::string kText = "one\r\ncaf\xE9";

TEST(OleLockTest, TheApplicationLockCountsAndNeverGoesBelowZero) {
    EXPECT_TRUE(AfxOleInit());
    // What follows assumes a count of zero, so a lock still held from elsewhere stops the test
    // here.
    ASSERT_TRUE(AfxOleCanExitApp());
    AfxOleLockApp();
    AfxOleLockApp();
    EXPECT_FALSE(AfxOleCanExitApp());
    AfxOleUnlockApp();
    EXPECT_FALSE(AfxOleCanExitApp());
    AfxOleUnlockApp();
    EXPECT_TRUE(AfxOleCanExitApp());
    AfxOleUnlockApp();  // one too many
    // Had the surplus unlock taken the count to -1, this lock would bring it back to 0 and the
    // application could exit. Held at 0, the count goes to 1 and the exit is refused.
    AfxOleLockApp();
    EXPECT_FALSE(AfxOleCanExitApp());
    AfxOleUnlockApp();
    AfxOleSetUserCtrl(FALSE);
    EXPECT_FALSE(AfxOleGetUserCtrl());
    AfxOleSetUserCtrl(TRUE);
    EXPECT_TRUE(AfxOleGetUserCtrl());
}

// Counts its own destruction.
class CountedSource : public COleDataSource {
public:
    explicit CountedSource(int* deleted) : deleted_(deleted) {}
    ~CountedSource() override { ++*deleted_; }

private:
    // Not owned. The destructor increments through it, so the counter has to outlive the source.
    int* deleted_;
};

class OleClipboardTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The clipboard is shared by the whole process, so content from an earlier test would
        // otherwise show up in this one.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        // A source that still owns the clipboard is deleted by the flush, which has to happen
        // before the base fixture goes down.
        COleDataSource::FlushClipboard();
        GuiTest::TearDown();
    }
};

TEST_F(OleClipboardTest, TextGoesOnTheClipboardAndComesBackAsBlockAndFile) {
    int deleted = 0;
    auto* source = new CountedSource(&deleted);
    // The block holds 10 bytes: nine of text and the NUL that ends CF_TEXT. On Qt's side the NUL
    // is gone and CR LF is one line feed, which leaves eight characters.
    source->CacheGlobalData(CF_TEXT, Block(kText + '\0'));
    // From here the clipboard owns the source; the test never deletes it and learns of its end
    // through the counter.
    source->SetClipboard();
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), source);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("one\ncaf\u00e9"));

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
    HGLOBAL block = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block), kText + '\0');
    // Both results belong to the caller: the block is freed here, the file goes into a unique_ptr.
    GlobalFree(block);
    std::unique_ptr<CFile> file(data.GetFileData(CF_TEXT));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileText(file.get()), kText + '\0');
    // A format that is not offered gives null and not an empty file; RecordingTarget relies on
    // this to tell whether there is text.
    EXPECT_EQ(data.GetFileData(CF_HDROP), nullptr);

    // The next source takes the clipboard; the first one goes.
    int deletedSecond = 0;
    auto* second = new CountedSource(&deletedSecond);
    second->CacheGlobalData(CF_TEXT, Block(std::string("two") + '\0'));
    second->SetClipboard();
    // The old owner is already gone when SetClipboard returns, not at some later turn of the event
    // loop.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("two"));
    COleDataSource::FlushClipboard();
    EXPECT_EQ(deletedSecond, 1);
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
    // Flushing leaves the data.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("two"));

    QGuiApplication::clipboard()->clear();
    // The same object attached successfully before; that earlier success must not carry over to an
    // emptied clipboard.
    EXPECT_FALSE(data.AttachClipboard());
}

// One recorded call. Text and file names are copied out during the call, so they can be checked
// after Drag has returned and its events are gone. The defaults let a leave be written with its
// name alone.
struct DropCall {
    std::string what;
    DWORD keys = 0;
    CPoint point{0, 0};
    DROPEFFECT effect = DROPEFFECT_NONE;
    std::string text{};  // CF_TEXT bytes offered
    std::vector<std::string> files{};
};

// Records each step; copies with Ctrl and moves without, on text or files only.
class RecordingTarget : public COleDropTarget {
public:
    std::vector<DropCall> calls;
    BOOL dropResult = TRUE;

    // NONE here does not end the drag: the enter event is still accepted, and the effect is
    // settled by OnDragOver.
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
        calls.push_back(Call("enter", data, keys, point, DROPEFFECT_NONE));
        return DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override {
        // The events go to the client widget, yet the virtuals must receive the window that was
        // registered.
        EXPECT_EQ(wnd->m_hWnd, GetRegisteredWindow());
        const bool offered = data->IsDataAvailable(CF_TEXT) || data->IsDataAvailable(CF_HDROP);
        // Missing data outranks the keys, so Ctrl over an unknown format still gives NONE. With
        // text or files, MK_LBUTTON | MK_CONTROL gives COPY and MK_LBUTTON alone gives MOVE.
        const DROPEFFECT effect = !offered              ? DROPEFFECT_NONE
                                  : (keys & MK_CONTROL) ? DROPEFFECT_COPY
                                                        : DROPEFFECT_MOVE;
        calls.push_back(Call("over", data, keys, point, effect));
        return effect;
    }
    void OnDragLeave(CWnd*) override { calls.push_back(DropCall{"leave"}); }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
        // OnDrop is not told the key state, so 0 is recorded in its place.
        calls.push_back(Call("drop", data, 0, point, effect));
        return dropResult;
    }

private:
    // Takes a snapshot of the offered data. GetFileData hands over a file that must be deleted,
    // hence the unique_ptr; when it is null, text stays empty.
    static DropCall Call(const char* what, COleDataObject* data, DWORD keys, CPoint point,
                         DROPEFFECT effect) {
        DropCall call{what, keys, point, effect};
        if (std::unique_ptr<CFile> file{data->GetFileData(CF_TEXT)})
            call.text = FileText(file.get());
        call.files = data->Files();
        return call;
    }
};

class OleDropTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(window_.CreateEx(0, nullptr, "Drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     200, 150, nullptr, nullptr));
        client_ = window_.GetClientWidget();
        // Registering needs a created window, and with it the client widget accepts drops until
        // Revoke.
        ASSERT_TRUE(target_.Register(&window_));
    }
    void TearDown() override {
        // Revoked while the window still exists, so no target stays registered for a destroyed
        // handle. A test may have revoked it already; a second call has to do no harm.
        target_.Revoke();
        window_.DestroyWindow();
        GuiTest::TearDown();
    }

    // A whole drag of the data over the client area; the drop's event answers.
    struct Outcome {
        bool enterAccepted;
        bool moveAccepted;
        Qt::DropAction moveAction;
        bool dropAccepted;
        Qt::DropAction dropAction;
    };
    // Sends enter, move and drop in turn, all three even when an earlier one is refused, so the
    // code under test has to turn a refused drop into a leave by itself.
    Outcome Drag(const QMimeData& data, QPoint at, Qt::KeyboardModifiers modifiers,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        Outcome out{};
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
        // sendEvent delivers before it returns, so the event's accepted flag and action are final
        // on the next line.
        QCoreApplication::sendEvent(client_, &enter);
        out.enterAccepted = enter.isAccepted();
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(client_, &move);
        out.moveAccepted = move.isAccepted();
        out.moveAction = move.dropAction();
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(client_, &drop);
        out.dropAccepted = drop.isAccepted();
        out.dropAction = drop.dropAction();
        return out;
    }

    CWnd window_;
    // Borrowed from window_ and not to be used after DestroyWindow.
    QWidget* client_ = nullptr;
    RecordingTarget target_;
};

TEST_F(OleDropTest, DroppedTextReachesTheVirtualsInTheStudiosCodePage) {
    EXPECT_TRUE(client_->acceptDrops());
    QMimeData data;
    data.setText(QString::fromUtf8("one\ncaf\u00e9"));
    const Outcome out = Drag(data, QPoint(30, 20), Qt::ControlModifier);
    EXPECT_TRUE(out.enterAccepted);
    EXPECT_TRUE(out.moveAccepted);
    EXPECT_EQ(out.moveAction, Qt::CopyAction);
    EXPECT_TRUE(out.dropAccepted);
    EXPECT_EQ(out.dropAction, Qt::CopyAction);

    ASSERT_EQ(target_.calls.size(), 3u);
    const DropCall& enter = target_.calls[0];
    EXPECT_EQ(enter.what, "enter");
    // MK_LBUTTON stems from the button that Drag puts into its events, MK_CONTROL from the
    // modifier passed in.
    EXPECT_EQ(enter.keys, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(enter.point, CPoint(30, 20));
    // The eight Qt characters arrive as 10 bytes: the line feed becomes CR LF, é is one byte, and
    // a NUL is added.
    EXPECT_EQ(enter.text, kText + '\0');
    EXPECT_EQ(target_.calls[1].what, "over");
    const DropCall& drop = target_.calls[2];
    EXPECT_EQ(drop.what, "drop");
    EXPECT_EQ(drop.effect, DROPEFFECT_COPY);  // the last drag-over's
    EXPECT_EQ(drop.point, CPoint(30, 20));
    EXPECT_EQ(drop.text, kText + '\0');
}

TEST_F(OleDropTest, TheEffectFollowsTheTargetsAnswerAndWhatTheSourceAllows) {
    QMimeData text;
    text.setText("x");
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        Qt::DropActions allowed;
        bool dropped;
        Qt::DropAction action;
    };
    // In the last row the target answers MOVE because Ctrl is up, but the source allows just COPY.
    // The two have nothing in common, so the drop is refused with IgnoreAction.
    const Case cases[] = {
        {"move", Qt::NoModifier, Qt::CopyAction | Qt::MoveAction, true, Qt::MoveAction},
        {"copy with ctrl", Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction, true,
         Qt::CopyAction},
        {"move not allowed", Qt::NoModifier, Qt::CopyAction, false, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        target_.calls.clear();
        const Outcome out = Drag(text, QPoint(5, 5), c.modifiers, c.allowed);
        EXPECT_EQ(out.dropAccepted, c.dropped) << c.name;
        EXPECT_EQ(out.dropAction, c.action) << c.name;
        // Guards the call to back() below, which is undefined on an empty vector.
        ASSERT_FALSE(target_.calls.empty()) << c.name;
        // A refused drop ends with a leave instead of a drop.
        EXPECT_EQ(target_.calls.back().what, c.dropped ? "drop" : "leave") << c.name;
    }
    // Data the target does not take: the move is refused, the drop never reaches OnDrop.
    QMimeData other;
    other.setData("application/octet-stream", "zz");
    target_.calls.clear();
    const Outcome refused = Drag(other, QPoint(5, 5), Qt::NoModifier);
    // Entering is accepted whatever the data; the refusal comes with the move, where OnDragOver
    // answers NONE.
    EXPECT_TRUE(refused.enterAccepted);
    EXPECT_FALSE(refused.moveAccepted);
    EXPECT_FALSE(refused.dropAccepted);
    ASSERT_EQ(target_.calls.size(), 3u);
    EXPECT_EQ(target_.calls[2].what, "leave");
    // OnDrop answering FALSE makes the drop fail.
    target_.dropResult = FALSE;
    // The drag-over still answers MOVE for this text, so the refusal can come from OnDrop alone.
    EXPECT_FALSE(Drag(text, QPoint(5, 5), Qt::NoModifier).dropAccepted);
}

TEST_F(OleDropTest, DroppedFilesAreOfferedAsAFileList) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromUtf8("/tmp/r\u00e9sum\u00e9.txt")),
                  QUrl::fromLocalFile("/tmp/b.txt")});
    ASSERT_TRUE(Drag(data, QPoint(1, 1), Qt::NoModifier).dropAccepted);
    const DropCall& drop = target_.calls.back();
    ASSERT_EQ(drop.files.size(), 2u);
    // é arrives as the single code page byte E9, and the files keep the order of the URLs.
    EXPECT_EQ(drop.files[0], "/tmp/r\xE9sum\xE9.txt");
    EXPECT_EQ(drop.files[1], "/tmp/b.txt");
}

// A name the code page cannot hold is left out, never offered with '?' in its place.
TEST_F(OleDropTest, DroppedFilesOutsideTheCodePageAreLeftOut) {
    QMimeData data;
    // Ł and ź have no byte in the code page. One such character drops the whole path, while the
    // second file, whose é does fit, is still offered.
    data.setUrls({QUrl::fromLocalFile(QString::fromUtf8("/tmp/\u0141\u00f3d\u017a.txt")),
                  QUrl::fromLocalFile(QString::fromUtf8("/tmp/caf\u00e9.txt"))});
    ASSERT_TRUE(Drag(data, QPoint(1, 1), Qt::NoModifier).dropAccepted);
    EXPECT_EQ(target_.calls.back().files, std::vector<std::string>{"/tmp/caf\xE9.txt"});
}

TEST_F(OleDropTest, RevokeGivesTheWindowItsDropsBack) {
    RecordingTarget second;
    EXPECT_FALSE(second.Register(&window_));  // one target per window
    target_.Revoke();
    EXPECT_EQ(corvane::ole::TargetOf(window_.m_hWnd), nullptr);
    EXPECT_FALSE(client_->acceptDrops());
    QMimeData text;
    text.setText("x");
    Drag(text, QPoint(5, 5), Qt::NoModifier);
    EXPECT_TRUE(target_.calls.empty());
    // The window is free for another target now. The second target is a local, so it is revoked
    // before it goes out of scope.
    EXPECT_TRUE(second.Register(&window_));
    second.Revoke();
}

TEST_F(OleDropTest, ADragIsAnsweredByTheTestAndMayDropOnATarget) {
    // DoDragDrop does not take the source over as SetClipboard does, so one source serves all the
    // drags below and stays owned here.
    auto source = std::make_unique<COleDataSource>();
    source->CacheGlobalData(CF_TEXT, Block(kText + '\0'));
    const CLIPFORMAT kPrivate = 0xC123;  // a format only this program knows
    source->CacheGlobalData(kPrivate, Block("node"));

    corvane::modal::Expectation plain;
    plain.kind = corvane::modal::Kind::kDragDrop;
    plain.pattern = "caf";
    plain.answer.result = static_cast<int>(DROPEFFECT_MOVE);
    // The answer has to be registered before DoDragDrop asks for it, and each drag below gets its
    // own.
    corvane::modal::Expect(plain);
    EXPECT_EQ(source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_MOVE);

    // An effect the source did not allow never comes back.
    plain.answer.result = static_cast<int>(DROPEFFECT_LINK);
    corvane::modal::Expect(plain);
    EXPECT_EQ(source->DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_NONE);

    // The answer drops the source on the registered window; the target sees every format.
    corvane::modal::Expectation onto;
    onto.kind = corvane::modal::Kind::kDragDrop;
    std::string privateBytes;
    // Runs inside DoDragDrop and stands for the user's drop. The effect returned by DropOnto
    // becomes the result of the drag, here COPY because Ctrl is among the keys.
    onto.answer.callback = [&](const corvane::modal::Request& request) {
        // Called without an argument, DoDragDrop allows all three effects.
        EXPECT_EQ(request.flags, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        auto* dragged = static_cast<COleDataSource*>(request.object);
        return static_cast<int>(corvane::ole::DropOnto(window_.m_hWnd, dragged, POINT{7, 8},
                                                       MK_LBUTTON | MK_CONTROL, request.flags));
    };
    corvane::modal::Expect(onto);
    EXPECT_EQ(source->DoDragDrop(), DROPEFFECT_COPY);
    ASSERT_EQ(target_.calls.size(), 3u);
    EXPECT_EQ(target_.calls[2].what, "drop");
    EXPECT_EQ(target_.calls[2].point, CPoint(7, 8));
    EXPECT_EQ(target_.calls[2].text, kText + '\0');

    COleDataObject data;
    // Reads straight from the source, with neither clipboard nor drag between. The source is
    // declared earlier and so outlives this object.
    data.AttachSource(source.get());
    HGLOBAL node = data.GetGlobalData(kPrivate);
    ASSERT_NE(node, nullptr);
    // A private format comes back as the four bytes put in, with no NUL added.
    EXPECT_EQ(Bytes(node), "node");
    GlobalFree(node);
    // No target there: nothing happens.
    EXPECT_EQ(corvane::ole::DropOnto(reinterpret_cast<HWND>(0x4444), source.get(), POINT{0, 0}, 0,
                                     DROPEFFECT_COPY),
              DROPEFFECT_NONE);
}

}  // namespace
