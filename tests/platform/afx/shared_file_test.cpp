// CSharedFile: a memory file in a global block that the clipboard can take.

#include "platform/core/shared_file.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstring>
#include <string>

#include "platform/gui_test_env.h"
#include "platform/win32/clipboard.h"

namespace {

// Checks a memory file that lives in a global block: how writes grow the block, who owns it, and
// how it passes to and from the clipboard. SetHandle puts a block under the file and Detach takes
// it out again; a block still attached is freed with the file. ReadAll rewinds, reads the whole
// length and leaves the position at the end, so tests seek before they overwrite.
std::string ReadAll(CFile& file) {
    file.SeekToBegin();
    std::string out(static_cast<size_t>(file.GetLength()), '\0');
    const UINT n = file.Read(out.data(), static_cast<UINT>(out.size()));
    out.resize(n);
    return out;
}

TEST(SharedFileTest, WritesGrowTheBlockByTheStepAndDetachHandsItOver) {
    // The second argument is the growth step. The first 10 bytes fit in one step of 16; the next
    // 10 need 20 bytes and so a second step.
    CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 16);
    file.Write("0123456789", 10);
    file.Write("abcdefghij", 10);
    EXPECT_EQ(file.GetLength(), 20u);
    EXPECT_EQ(ReadAll(file), "0123456789abcdefghij");
    // Overwrite in the middle, then past the end after a seek: the gap reads as zeros.
    file.Seek(5, CFile::begin);
    file.Write("XY", 2);
    file.Seek(25, CFile::begin);
    file.Write("!", 1);
    // The length is given because the text holds NULs: 20 bytes written, a gap of 5 and the final
    // "!" make 26.
    EXPECT_EQ(ReadAll(file), std::string("01234XY789abcdefghij\0\0\0\0\0!", 26));

    HGLOBAL block = file.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 32u);  // two steps of 16
    EXPECT_EQ(file.GetLength(), 0u);
    // A second Detach has nothing to give, so a block cannot be handed over twice.
    EXPECT_EQ(file.Detach(), nullptr);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    EXPECT_EQ(std::string(bytes, 7), "01234XY");
    // Byte 31 lies past the 26 bytes of the file but inside the 32 of the block.
    EXPECT_EQ(bytes[31], '\0');  // zero-initialised growth
    GlobalUnlock(block);
    // After Detach the block belongs to the caller, who must free it; GlobalFree returns null on
    // success.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(SharedFileTest, TheFileFreesWhatItStillOwns) {
    HGLOBAL block = nullptr;
    {
        CSharedFile file;
        file.Write("x", 1);
        file.Write("y", 1);
        file.SeekToBegin();
        block = file.Detach();
        // Attaching the block again also gives back its ownership, so the end of the scope frees
        // it.
        file.SetHandle(block);  // taken back
    }
    EXPECT_EQ(GlobalSize(block), 0u);  // freed with the file
    CSharedFile closed;
    closed.Write("abc", 3);
    closed.Close();
    EXPECT_EQ(closed.GetLength(), 0u);
    // A read of zero bytes after Close returns 0 and needs no buffer.
    EXPECT_EQ(closed.Read(nullptr, 0), 0u);
}

TEST(SharedFileTest, AnAttachedBlockGrowsOnlyWhenAllowed) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "abcd", 4);
    GlobalUnlock(block);

    CSharedFile fixed;
    fixed.SetHandle(block, FALSE);
    EXPECT_EQ(ReadAll(fixed), "abcd");
    // ReadAll left the position at 4, where even a two-byte write would need growth.
    fixed.SeekToBegin();
    fixed.Write("AB", 2);  // inside: fine
    bool threw = false;
    try {
        // The position is 2, so three more bytes would reach 5 in a block of 4. The write fails as
        // a whole: "cd" is still there afterwards.
        fixed.Write("xyz", 3);
    } catch (CMemoryException* e) {
        threw = true;
        // These exceptions are thrown by pointer, so the handler releases them with Delete.
        e->Delete();
    }
    EXPECT_TRUE(threw);
    // Taking the block back keeps the first file from freeing it, so the second one can attach it.
    EXPECT_EQ(fixed.Detach(), block);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(block)), 4), "ABcd");
    GlobalUnlock(block);

    CSharedFile growing;
    growing.SetHandle(block, TRUE);
    growing.SeekToEnd();
    // Writing at the end needs 6 bytes, which the TRUE given to SetHandle permits. This file now
    // owns the block, and the test leaves the old handle alone from here on.
    growing.Write("ef", 2);
    EXPECT_EQ(ReadAll(growing), "ABcdef");
    bool badSeek = false;
    try {
        growing.Seek(-1, CFile::begin);
    } catch (CFileException* e) {
        badSeek = e->m_cause == CFileException::badSeek;
        e->Delete();
    }
    EXPECT_TRUE(badSeek);
}

using SharedFileClipboardTest = corvane::test::GuiTest;

TEST_F(SharedFileClipboardTest, TextWrittenToTheFileGoesThroughTheClipboard) {
    QGuiApplication::clipboard()->clear();
    CSharedFile out(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 4096);
    const char text[] = "first line\r\ncaf\xE9";  // é in the studio's code page
    // CF_TEXT data ends at a NUL, so the terminator has to be in the block as well.
    out.Write(text, sizeof text);                 // with its NUL
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // A successful SetClipboardData makes the system the owner of the block. Detach comes first,
    // or the file would free it too.
    ASSERT_NE(SetClipboardData(CF_TEXT, out.Detach()), nullptr);
    CloseClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("first line\ncaf\u00e9"));

    ASSERT_TRUE(OpenClipboard(nullptr));
    CSharedFile in;
    in.SetHandle(GetClipboardData(CF_TEXT), FALSE);
    std::string back = ReadAll(in);
    // Without this the file's destructor would free a block that belongs to the clipboard.
    in.Detach();  // the clipboard's block
    CloseClipboard();
    // The block can be longer than the text, so the comparison stops at the first NUL.
    EXPECT_EQ(std::string(back.c_str()), text);
}

}  // namespace
