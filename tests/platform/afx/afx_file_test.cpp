/*
 * Checks file, file dialog and archive classes by comparing their results with exact bytes, names
 * and error causes. The disk tests work in a folder from MakeTempDir and look past CFile with
 * ReadFile, WriteFile, stat and chmod, so a mistake made alike in reading and writing still shows.
 * File errors arrive as exceptions thrown by pointer, which CauseOf turns into a plain cause to
 * compare. The archive round trips store into a CMemFile, let the storing archive go out of scope,
 * compare Data(), then rewind and load from the same memory. CTestColumn supplies the class name
 * and schema found in the expected object bytes.
 */
#include "platform/core/afx_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/afx/common_dialogs.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_collections.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// Runs the call and answers the cause of the CFileException it throws (none when it throws
// nothing); the exception object is deleted as the studio's catchers do.
template <class F>
int CauseOf(F&& call) {
    // Catches CFileException alone, so an exception of another type passes through and fails the
    // test instead of being taken for a cause.
    try {
        call();
    } catch (CFileException* e) {
        // The cause is copied first, because the exception object must not be touched after
        // Delete.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return CFileException::none;
}

TEST(CFile, ReadsWritesSeeksAndTruncates) {
    const std::string path = MakeTempDir() + "/data.bin";
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        // Seek answers the new position from the start: 11 - 5 = 6, where "world" begins.
        EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
        // Read adds no terminator. The zeroed buffer supplies it, so the five bytes read can be
        // compared as a C string.
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
        EXPECT_STREQ(buf, "world");
        EXPECT_EQ(f.Read(buf, sizeof buf), 0u);  // the end is no error
        // Overwriting one byte gives "Jello world", and the cut to 5 leaves "Jello". Writing in
        // the middle must therefore neither insert nor shorten.
        f.SeekToBegin();
        f.Write("J", 1);
        f.SetLength(5);
        EXPECT_EQ(f.GetFileName(), "data.bin");
        EXPECT_EQ(f.GetFileTitle(), "data");
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(ReadFile(path), "Jello");

    // modeNoTruncate keeps the contents; modeCreate alone empties the file.
    { CFile keep(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite); }
    // Both reopens happen in a scope of their own, so the file is closed again before its contents
    // are read.
    EXPECT_EQ(ReadFile(path), "Jello");
    { CFile empty(path.c_str(), CFile::modeCreate | CFile::modeWrite); }
    EXPECT_EQ(ReadFile(path), "");
}

TEST(CFile, ReportsFailuresWithTheirCause) {
    const std::string dir = MakeTempDir();
    const std::string file = dir + "/present.txt";
    ASSERT_TRUE(WriteFile(file, "abc"));

    // One row for each way Open can fail. cause is the portable CFileException code, and osError
    // the Win32 number expected beside it: 2 file not found, 3 path not found, 5 access denied.
    struct Case {
        const char* name;
        std::string path;
        UINT flags;
        int cause;
        LONG osError;
    };
    // A missing parent folder counts as fileNotFound even with modeCreate, since creating a file
    // does not create its folder. badPath is kept for a path that runs through a regular file and
    // for an empty name.
    const Case cases[] = {
        {"missing file", dir + "/absent.txt", CFile::modeRead, CFileException::fileNotFound, 2},
        {"missing folder", dir + "/no/x.txt", CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound, 2},
        {"file as folder", file + "/x", CFile::modeRead, CFileException::badPath, 3},
        {"folder as file", dir, CFile::modeRead, CFileException::accessDenied, 5},
        {"empty name", "", CFile::modeRead, CFileException::badPath, 3},
    };
    for (const Case& c : cases) {
        // A fresh file and exception for each row, so no cause or name left by the row before can
        // satisfy the checks.
        CFile f;
        CFileException error;
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &error)) << c.name;
        EXPECT_EQ(error.m_cause, c.cause) << c.name;
        EXPECT_EQ(error.m_lOsError, c.osError) << c.name;
        // The exception carries the name as the caller gave it, the empty one included.
        EXPECT_EQ(error.m_strFileName, c.path.c_str()) << c.name;
        EXPECT_FALSE(f.IsOpen()) << c.name;
    }

    // The constructor throws; reading a write-only file and seeking before the start throw.
    EXPECT_EQ(CauseOf([&] { CFile f((dir + "/absent").c_str(), CFile::modeRead); }),
              CFileException::fileNotFound);
    // w stays open through the next two checks, so they fail for the access mode and the position,
    // not for a closed file. After Close the same object answers invalidFile.
    CFile w(file.c_str(), CFile::modeWrite);
    char c = 0;
    EXPECT_EQ(CauseOf([&] { w.Read(&c, 1); }), CFileException::accessDenied);
    EXPECT_EQ(CauseOf([&] { w.Seek(-1, CFile::begin); }), CFileException::badSeek);
    w.Close();
    EXPECT_EQ(CauseOf([&] { w.Write("x", 1); }), CFileException::invalidFile);

    // The message is cut to the size passed in, terminator included: a size of 4 leaves 3
    // characters, and the call still reports success.
    char message[64];
    CFileException missing(CFileException::fileNotFound, 2, "a.txt");
    EXPECT_TRUE(missing.GetErrorMessage(message, sizeof message));
    EXPECT_NE(std::string(message).find("a.txt"), std::string::npos);
    EXPECT_TRUE(missing.GetErrorMessage(message, 4));
    EXPECT_EQ(std::string(message).size(), 3u);
}

TEST(CFile, ShareModesExcludeConflictingOpens) {
    const std::string path = MakeTempDir() + "/shared.txt";
    ASSERT_TRUE(WriteFile(path, "x"));
    // The share flags of two opens of the same file, both for reading, and whether the second one
    // succeeds while the first is still open.
    struct Case {
        UINT first;
        UINT second;
        bool secondOpens;
    };
    // A conflict needs a lock asked for on both sides. Two shareDenyWrite opens can live together,
    // shareExclusive clashes with shareDenyWrite in either order, and shareDenyNone clashes with
    // neither.
    const Case cases[] = {
        {CFile::shareExclusive, CFile::shareDenyNone, true},  // advisory: no lock asked
        {CFile::shareExclusive, CFile::shareDenyWrite, false},
        {CFile::shareDenyWrite, CFile::shareDenyWrite, true},
        {CFile::shareDenyWrite, CFile::shareExclusive, false},
        {CFile::shareDenyNone, CFile::shareExclusive, true},
    };
    for (const Case& c : cases) {
        // Both files close at the end of the pass. The next row opens the same path again, so a
        // lock that outlived its CFile would make the ASSERT on the first open fail.
        CFile first;
        ASSERT_TRUE(first.Open(path.c_str(), CFile::modeRead | c.first));
        CFile second;
        CFileException error;
        EXPECT_EQ(second.Open(path.c_str(), CFile::modeRead | c.second, &error), c.secondOpens)
            << c.first << " then " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        }
    }
}

TEST(CFile, StatusRenameAndRemove) {
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/s.txt";
    ASSERT_TRUE(WriteFile(path, "12345"));
    // With no write bit left in the mode, GetStatus has to report readOnly. The later rename still
    // works, because POSIX asks for write permission on the folder and not on the file.
    chmod(path.c_str(), 0444);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, 5u);
    // Masking with the flag leaves room for other attribute bits to be set as well.
    EXPECT_EQ(status.m_attribute & CFile::readOnly, CFile::readOnly);
    EXPECT_NE(std::string(status.m_szFullName).find("/s.txt"), std::string::npos);
    ASSERT_TRUE(CFile::GetStatus(dir.c_str(), status));
    EXPECT_EQ(status.m_attribute & CFile::directory, CFile::directory);
    EXPECT_FALSE(CFile::GetStatus((dir + "/none").c_str(), status));

    const std::string moved = dir + "/t.txt";
    CFile::Rename(path.c_str(), moved.c_str());
    EXPECT_EQ(ReadFile(moved), "12345");
    // The source moved away in the call before, so the same rename now finds nothing to move.
    EXPECT_EQ(CauseOf([&] { CFile::Rename(path.c_str(), moved.c_str()); }),
              CFileException::fileNotFound);
    // Remove is for files: a folder is refused with accessDenied and stays in place.
    EXPECT_EQ(CauseOf([&] { CFile::Remove(dir.c_str()); }), CFileException::accessDenied);
    CFile::Remove(moved.c_str());
    EXPECT_EQ(CauseOf([&] { CFile::Remove(moved.c_str()); }), CFileException::fileNotFound);
}

// The program names files in Windows-1252 with either separator; the disk has UTF-8 names.
TEST(CFile, CodePageNamesReachUtf8NamesOnDisk) {
    const std::string dir = MakeTempDir();
    // 0xE9 is the single Windows-1252 byte for e with acute accent, which UTF-8 writes as 0xC3
    // 0xA9. The backslash must act as a separator and not become part of the name on disk.
    const std::string stored = dir + "\\r\xE9sum\xE9.txt";
    {
        CFile f(stored.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("line\n", 5);
        // GetFilePath gives back the caller's spelling, backslash and code page bytes included,
        // while GetFileName has to split at that backslash.
        EXPECT_EQ(f.GetFilePath(), stored.c_str());
        EXPECT_EQ(f.GetFileName(), "r\xE9sum\xE9.txt");
    }
    EXPECT_EQ(ReadFile(dir + "/r\xC3\xA9sum\xC3\xA9.txt"), "line\n");
    {
        // The same file is reached with a forward slash, so both spellings must lead to one name
        // on disk.
        CStdioFile f((dir + "/r\xE9sum\xE9.txt").c_str(), CFile::modeRead);
        CString line;
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, "line");
    }
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(stored.c_str(), status));
    const std::string full = status.m_szFullName;
    // The tail is 11 bytes long in the code page: the slash, six letters and ".txt". It would be
    // 13 in UTF-8, so this also proves that the full name was converted back, with a forward slash
    // in place of the backslash.
    EXPECT_EQ(full.substr(full.size() - 11), "/r\xE9sum\xE9.txt");
    EXPECT_EQ(status.m_size, 5u);

    // 0x80 is the euro sign in Windows-1252, U+20AC, and becomes the three bytes 0xE2 0x82 0xAC on
    // disk. A plain Latin-1 conversion would produce another name.
    const std::string euro = dir + "/\x80.txt";
    CFile::Rename(stored.c_str(), euro.c_str());
    EXPECT_EQ(ReadFile(dir + "/\xE2\x82\xAC.txt"), "line\n");
    CFile::Remove(euro.c_str());
    EXPECT_FALSE(CFile::GetStatus(euro.c_str(), status));

    // Names that cannot reach a file: a drive letter, and bytes that name another file than
    // the Latin-1 name on disk. A folder the code page cannot name has no status.
    ASSERT_TRUE(WriteFile(dir + "/\xE9.bin", "latin-1 name"));
    // The folder's name is the UTF-8 form of U+4E2D, a character Windows-1252 does not have.
    ASSERT_EQ(mkdir((dir + "/\xE4\xB8\xAD").c_str(), 0777), 0);
    ASSERT_TRUE(WriteFile(dir + "/\xE4\xB8\xAD/in.txt", "x"));
    // The second name matches the bytes on disk exactly, yet 0xE9 is converted to 0xC3 0xA9 on the
    // way, and no file has that name. Open and Remove must agree on this.
    for (const std::string& name : {std::string("C:\\x.txt"), dir + "/\xE9.bin"}) {
        CFile f;
        CFileException error;
        EXPECT_FALSE(f.Open(name.c_str(), CFile::modeRead, &error)) << name;
        EXPECT_EQ(error.m_cause, CFileException::fileNotFound) << name;
        EXPECT_EQ(error.m_strFileName, name.c_str());
        EXPECT_EQ(CauseOf([&] { CFile::Remove(name.c_str()); }), CFileException::fileNotFound);
    }
    EXPECT_FALSE(CFile::GetStatus((dir + "/\xE4\xB8\xAD/../\xE4\xB8\xAD/in.txt").c_str(), status));
}

TEST(CFile, SetStatusSetsReadOnlyAndTimes) {
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/st\xE4tus.txt";
    { CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite); }
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    // The two times differ in every field, so swapping the write and access times could not go
    // unnoticed.
    const CTime written(2001, 2, 3, 4, 5, 6);
    const CTime accessed(1999, 12, 31, 23, 59, 58);
    status.m_mtime = written;
    status.m_atime = accessed;
    status.m_attribute |= CFile::readOnly;
    CFile::SetStatus(path.c_str(), status);

    struct stat st {};
    // Calling stat with the UTF-8 name checks the disk directly. Reading the values back through
    // GetStatus alone would not reveal an error shared by both calls.
    ASSERT_EQ(stat((dir + "/st\xC3\xA4tus.txt").c_str(), &st), 0);
    // Read-only takes the write bit from owner, group and others alike, hence the mask 0222.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(st.st_mtime, written.GetTime());
    EXPECT_EQ(st.st_atime, accessed.GetTime());
    CFileStatus back;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), back));
    EXPECT_EQ(back.m_attribute & CFile::readOnly, CFile::readOnly);
    EXPECT_EQ(back.m_mtime.GetTime(), written.GetTime());

    // Zero times stay as they are; clearing read-only gives the owner the write bit back.
    status.m_mtime = CTime();
    status.m_atime = CTime();
    status.m_attribute = CFile::normal;
    CFile::SetStatus(path.c_str(), status);
    ASSERT_EQ(stat((dir + "/st\xC3\xA4tus.txt").c_str(), &st), 0);
    // The mask is 0200 here, as the write bit is promised back to the owner alone. The time check
    // that follows shows that the zero CTime did not reset the file to 1970.
    EXPECT_EQ(st.st_mode & 0200, 0200u);
    EXPECT_EQ(st.st_mtime, written.GetTime());

    EXPECT_EQ(CauseOf([&] { CFile::SetStatus((dir + "/none").c_str(), status); }),
              CFileException::fileNotFound);
}

// Adds nothing to GuiTest but a suite name of its own. The dialogs need the GUI environment, which
// the plain TEST cases here do without.
class CFileDialogNames : public corvane::test::GuiTest {};

// The chosen files come back as the program's texts and open as they are; a name the code page
// cannot hold is refused, never replaced by a look-alike.
TEST_F(CFileDialogNames, ChosenNamesComeBackInTheCodePage) {
    const std::string dir = MakeTempDir();
    ASSERT_TRUE(WriteFile(dir + "/caf\xC3\xA9.txt", "coffee"));
    ASSERT_TRUE(WriteFile(dir + "/\xE2\x82\xAC.txt", "euro"));

    CFileDialog open(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST);
    // The answer is laid down before DoModal, which then returns without a user. It is given in
    // UTF-8, as the disk has it, and the dialog has to convert it.
    corvane::modal::ExpectFileDialog({dir + "/caf\xC3\xA9.txt"});
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), (dir + "/caf\xE9.txt").c_str());
    EXPECT_EQ(open.GetFileName(), "caf\xE9.txt");
    // Opening the returned name closes the circle from disk name to code page and back to disk.
    // Six bytes tell "coffee" from the other file's "euro".
    CFile chosen(open.GetPathName(), CFile::modeRead);
    char bytes[16] = {};
    EXPECT_EQ(chosen.Read(bytes, sizeof bytes), 6u);
    EXPECT_STREQ(bytes, "coffee");

    // The buffer for the chosen names belongs to the test and is handed over through m_ofn
    // together with its size, since several names can need far more room than one path.
    char names[512] = {};
    CFileDialog several(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
    several.m_ofn.lpstrFile = names;
    several.m_ofn.nMaxFile = sizeof names;
    corvane::modal::ExpectFileDialog({dir + "/caf\xC3\xA9.txt", dir + "/\xE2\x82\xAC.txt"});
    ASSERT_EQ(several.DoModal(), IDOK);
    std::vector<std::string> chosenNames;
    // GetNextPathName moves pos on by itself and sets it to null after the last name, so the loop
    // has no step of its own.
    for (POSITION pos = several.GetStartPosition(); pos;) {
        chosenNames.emplace_back(several.GetNextPathName(pos).GetString());
    }
    EXPECT_EQ(chosenNames, (std::vector<std::string>{dir + "/caf\xE9.txt", dir + "/\x80.txt"}));

    CFileDialog save(FALSE);
    corvane::modal::ExpectFileDialog({dir + "/\xE4\xB8\xAD.txt"});
    // A refused name looks like a cancelled dialog to the caller. CommDlgExtendedError tells them
    // apart, as it answers zero after a real cancel.
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_INVALIDFILENAME);
}

TEST(CStdioFile, TextModeKeepsCrLfOnDiskAndLfInMemory) {
    const std::string path = MakeTempDir() + "/lines.txt";
    {
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("one\ntwo\n");
        f.WriteString("three");
    }
    EXPECT_EQ(ReadFile(path), "one\r\ntwo\r\nthree");
    // The sample mixes the endings: CR LF, a bare LF, a lone CR, an empty line, and a last line
    // without an ending. It is written raw, so no translation touches it beforehand.
    ASSERT_TRUE(WriteFile(path, "a\r\nb\nc\rd\r\n\r\nlast"));
    CStdioFile f(path.c_str(), CFile::modeRead);
    std::vector<std::string> lines;
    CString line;
    // The CString form drops the line end and answers false once nothing is left. The lone CR
    // stays inside "c\rd", and the unterminated "last" still counts as a line.
    while (f.ReadString(line)) {
        lines.emplace_back(line.GetString());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c\rd", "", "last"}));

    // The buffer form differs from the CString form: it keeps the line end, as a single LF in text
    // mode. Rewinding first is needed because the loop stopped at the end of the file.
    f.SeekToBegin();
    char buf[8];
    EXPECT_STREQ(f.ReadString(buf, sizeof buf), "a\n");
    EXPECT_STREQ(f.ReadString(buf, 2), "b");  // cut at maxChars - 1

    // f was opened without a type flag and translated all the same, so text is the default here.
    // typeBinary has to be asked for to see the CR.
    CStdioFile binary(path.c_str(), CFile::modeRead | CFile::typeBinary);
    EXPECT_STREQ(binary.ReadString(buf, sizeof buf), "a\r\n");
}

TEST(CArchive, StoresStringsWithTheirLengthPrefixes) {
    // A text length and the bytes expected before the text. Prefixes holding zero bytes are built
    // with an explicit size, because a std::string made from a bare literal would stop at the
    // first zero.
    struct Case {
        size_t length;
        std::string prefix;
    };
    // Lengths on both sides of each change of form. Up to 254 one byte is enough; from 255 the
    // byte 0xFF announces a WORD, so 255 becomes FF, FF 00. 0xFFFE is taken as the wide text
    // marker, so from there the WORD is 0xFFFF and a DWORD follows: 70000 is 0x11170, stored as 70
    // 11 01 00.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        CMemFile mem;
        const CString text(std::string(c.length, 'q'));
        {
            CArchive ar(&mem, CArchive::store);
            ar << text;
        }
        const std::vector<BYTE>& bytes = mem.Data();
        // An ASSERT, because the next line steps prefix.size() bytes into the data and must not
        // run past its end.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);

        // Storing left the position at the end, so without the rewind the loading archive would
        // find no data.
        mem.SeekToBegin();
        CArchive in(&mem, CArchive::load);
        CString back;
        in >> back;
        // Comparing inside EXPECT_TRUE makes a failure report the length instead of printing up to
        // 70000 characters.
        EXPECT_TRUE(back == text) << c.length;
    }
}

TEST(CArchive, NumbersAreLittleEndianAndShortDataFails) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << BYTE{1} << WORD{0x0203} << DWORD{0x04050607} << LONG{-2} << "hi";
        EXPECT_FALSE(ar.IsLoading());
    }
    // In order: BYTE 1, WORD 03 02, DWORD 07 06 05 04, LONG -2 as FE FF FF FF, then the text with
    // its length byte 2. No padding stands between the values.
    const std::vector<BYTE> want = {1, 3, 2, 7, 6, 5, 4, 0xFE, 0xFF, 0xFF, 0xFF, 2, 'h', 'i'};
    EXPECT_EQ(mem.Data(), want);

    mem.SeekToBegin();
    CArchive in(&mem, CArchive::load);
    BYTE b = 0;
    WORD w = 0;
    DWORD d = 0;
    LONG l = 0;
    CString s;
    in >> b >> w >> d >> l >> s;
    EXPECT_EQ(b, 1);
    EXPECT_EQ(w, 0x0203);
    EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(s, "hi");

    // The counterpart of CauseOf for archive errors. The int{} around none gives both returns the
    // same type, which a lambda with a deduced return type requires.
    auto archiveCause = [&](auto&& call) {
        try {
            call();
        } catch (CArchiveException* e) {
            const int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return int{CArchiveException::none};
    };
    // The reads above used up all 14 bytes, so one more DWORD meets the end. Storing into a
    // loading archive fails with readOnly instead.
    EXPECT_EQ(archiveCause([&] { in >> d; }), CArchiveException::endOfFile);
    EXPECT_EQ(archiveCause([&] { in << d; }), CArchiveException::readOnly);

    // A damaged prefix claiming more bytes than the file holds is refused before reading.
    const BYTE damaged[] = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a'};
    // The prefix FF, FFFF, F0 FF FF 7F claims 0x7FFFFFF0 bytes while a single one follows.
    CMemFile bad(damaged, sizeof damaged);
    CArchive badIn(&bad, CArchive::load);
    EXPECT_EQ(archiveCause([&] { badIn >> s; }), CArchiveException::endOfFile);

    // The wide form (0xFF 0xFFFE marker) reads into the code page.
    const BYTE wide[] = {0xFF, 0xFE, 0xFF, 2, 0xE9, 0x00, 0xAC, 0x20};
    // After the marker, the length 2 counts UTF-16 units, not bytes: E9 00 is U+00E9 and AC 20 is
    // U+20AC, which become 0xE9 and 0x80 in Windows-1252.
    CMemFile wideFile(wide, sizeof wide);
    CArchive wideIn(&wideFile, CArchive::load);
    wideIn >> s;
    EXPECT_EQ(s, "\xE9\x80");
}

}  // namespace

// A stored record of the test: one text and one number. Outside the anonymous namespace, as
// IMPLEMENT_SERIAL defines an extraction operator that others may use.
class CTestColumn : public CObject {
    DECLARE_SERIAL(CTestColumn)

public:
    // Loading creates the object first and fills it through Serialize afterwards, which needs a
    // constructor without arguments.
    CTestColumn() = default;
    CTestColumn(const char* name, LONG kind) : m_name(name), m_kind(kind) {}
    // Both branches must name the fields in the same order, as the stream holds no field names to
    // match them by.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_name << m_kind;
        } else {
            ar >> m_name >> m_kind;
        }
    }
    CString m_name;
    LONG m_kind = 0;
};

// The class name and the schema 0 go into the stream. Changing either breaks the expected bytes in
// the object list test and stops older data from loading.
IMPLEMENT_SERIAL(CTestColumn, CObject, 0)

namespace {

TEST(CArchive, CollectionCountForms) {
    // Counts have their own forms, apart from text lengths: 0xFFFE is still a plain WORD here.
    // 0xFFFF is the first escape and leads to a DWORD, and a DWORD of 0xFFFFFFFF leads to eight
    // bytes, giving 2 + 4 + 8 = 14 for 0x100000000.
    const struct {
        uint64_t count;
        std::string bytes;
    } cases[] = {
        {0, std::string("\x00\x00", 2)},
        {0xFE, std::string("\xFE\x00", 2)},
        {0xFFFE, std::string("\xFE\xFF", 2)},
        {0xFFFF, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)},
        {0x12345678, std::string("\xFF\xFF\x78\x56\x34\x12", 6)},
        {0x100000000ull,
         std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x01\x00\x00\x00", 14)},
    };
    for (const auto& c : cases) {
        CMemFile mem;
        {
            CArchive ar(&mem, CArchive::store);
            ar.WriteCount(c.count);
        }
        EXPECT_EQ(std::string(mem.Data().begin(), mem.Data().end()), c.bytes) << c.count;
        mem.SeekToBegin();
        CArchive ar(&mem, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }

    // A string array of 0xFFFF elements takes the long count and reads back whole.
    CStringArray many;
    // 0xFFFF is the smallest count that needs the escape. The elements are empty texts, which
    // keeps the stream small.
    many.SetSize(0xFFFF);
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        many.Serialize(ar);
    }
    EXPECT_EQ(std::string(mem.Data().begin(), mem.Data().begin() + 6),
              std::string("\xFF\xFF\xFF\xFF\x00\x00", 6));
    mem.SeekToBegin();
    CStringArray loaded;
    CArchive ar(&mem, CArchive::load);
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetSize(), 0xFFFF);
}

TEST(CArchive, ObjectListsStoreTheClassOnceAndReferencesAfter) {
    CTestColumn a("id", 4);
    CTestColumn b("name", 1);
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);  // the same object again
    list.AddTail(static_cast<CObject*>(nullptr));
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        list.Serialize(ar);
    }
    // Classes and objects share one numbering that starts at 1: the class takes 1 and a takes 2. A
    // class reference has the top bit set, hence 0x8001, an object reference is the bare index,
    // and 0 means null.
    const std::string bytes(mem.Data().begin(), mem.Data().end());
    // The element count is a WORD, unlike a text's one-byte length.
    const std::string want = std::string("\x04\x00", 2) +
                             // new class: tag, schema 0, name length 11, name
                             std::string("\xFF\xFF\x00\x00\x0B\x00", 6) + "CTestColumn" + "\x02id" +
                             std::string("\x04\x00\x00\x00", 4) +
                             // second object: class 1 referenced (0x8001), then its data
                             std::string("\x01\x80", 2) + "\x04name" +
                             std::string("\x01\x00\x00\x00", 4) +
                             // the first object again: index 2; then null
                             std::string("\x02\x00\x00\x00", 4);
    EXPECT_EQ(bytes, want);

    mem.SeekToBegin();
    CObList loaded;
    {
        CArchive ar(&mem, CArchive::load);
        loaded.Serialize(ar);
    }
    ASSERT_EQ(loaded.GetCount(), 4);
    // GetNext answers the current element and moves pos on, so these four calls must stay in this
    // order.
    POSITION pos = loaded.GetHeadPosition();
    auto* first = DYNAMIC_DOWNCAST(CTestColumn, loaded.GetNext(pos));
    auto* second = DYNAMIC_DOWNCAST(CTestColumn, loaded.GetNext(pos));
    CObject* third = loaded.GetNext(pos);
    CObject* fourth = loaded.GetNext(pos);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_name, "id");
    EXPECT_EQ(first->m_kind, 4);
    EXPECT_EQ(second->m_name, "name");
    EXPECT_EQ(third, first);  // a back reference is the same object
    EXPECT_EQ(fourth, nullptr);
    // Loading made these objects on the heap and the test deletes them itself. There are two
    // deletes for four elements, as third is first again and fourth is null.
    delete first;
    delete second;

    // Damage: an unknown class and a reference to nothing read.
    struct Bad {
        const char* name;
        std::string bytes;
        int cause;
    };
    // The literal for Foo is split because F is a hexadecimal digit and would otherwise be read as
    // part of the escape before it. The other rows refer to index 5 or class 1 before anything was
    // loaded, or store schema 7 where the class has 0.
    const Bad cases[] = {
        {"unknown class",
         std::string("\xFF\xFF\x00\x00\x03\x00"
                     "Foo",
                     9),
         CArchiveException::badClass},
        {"dangling reference", std::string("\x05\x00", 2), CArchiveException::badIndex},
        {"class reference first", std::string("\x01\x80", 2), CArchiveException::badIndex},
        {"wrong schema", std::string("\xFF\xFF\x07\x00\x0B\x00", 6) + "CTestColumn",
         CArchiveException::badSchema},
    };
    for (const Bad& c : cases) {
        CMemFile in(reinterpret_cast<const BYTE*>(c.bytes.data()),
                    static_cast<UINT>(c.bytes.size()));
        CArchive ar(&in, CArchive::load);
        // Starts as none, so a row that throws nothing fails the comparison.
        int cause = CArchiveException::none;
        try {
            // Passing nullptr asks for no particular class, so the error has to come from the
            // bytes themselves.
            ar.ReadObject(nullptr);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        EXPECT_EQ(cause, c.cause) << c.name;
    }
}

}  // namespace
