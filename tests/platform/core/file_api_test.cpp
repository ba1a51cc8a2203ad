// The file functions on real files in a temporary folder: names in the program's code page
// against UTF-8 names on disk, copy/move/delete rules, attributes from the mode bits, times,
// temporary names, the search and the program's own file name.

#include "platform/core/file_api.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;

// Writes a file through the API, so that the name goes the way the program's names go.
void Create(const std::string& stored, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file, so a second Create on the same name replaces the
    // bytes. A failed ASSERT leaves only this helper; the calling test goes on.
    HANDLE file = CreateFile(stored.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << stored << " error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
    ASSERT_TRUE(CloseHandle(file));
}

// Reads a whole file through the API. A failed open comes back as text such as "<error 2>", so one
// comparison covers both the contents and the reason for a failure, and an empty file stays
// distinct from a missing one.
std::string Contents(const std::string& stored) {
    HANDLE file = CreateFile(stored.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<error " + std::to_string(GetLastError()) + ">";
    }
    std::string bytes;
    // Small on purpose of the loop: "new alpha" takes reads of 7 and 2 bytes, and "keep me" fills
    // the block exactly, so that only the following read of 0 bytes ends it.
    char block[7];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) {
        bytes.append(block, read);
    }
    CloseHandle(file);
    return bytes;
}

// The names a search of the folder finds, sorted.
std::vector<std::string> Found(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(pattern.c_str(), &data);
    // Every failure to start a search looks the same here, an empty list; tests that care about
    // the error call FindFirstFile themselves.
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFile(search, &data));
    // Checked before FindClose, which might set an error of its own. It proves that the loop ended
    // at the last name and not on a failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    std::sort(names.begin(), names.end());
    return names;
}

// Lists the folder without the API under test, giving the raw bytes of the names. The iterator
// leaves out "." and "..", which the API's search reports.
std::vector<std::string> NamesOnDisk(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileApi, CodePageNamesBecomeUtf8NamesOnDisk) {
    const std::string dir = MakeTempDir();
    struct Case {
        std::string stored;  // as the program names it
        std::string disk;    // as it is on disk
    };
    // Windows-1252 to UTF-8: 0xE9 is U+00E9 and becomes C3 A9, and 0x80 is the euro sign U+20AC
    // and becomes E2 82 AC. 0x81 and 0x8D have no character in the code page; they go to the
    // control characters of the same value, C2 81 and C2 8D, so that they survive the round trip.
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"r\xE9sum\xE9.txt", "r\xC3\xA9sum\xC3\xA9.txt"},
        {"\x80uro \x9C.dat",
         "\xE2\x82\xAC"
         "uro \xC5\x93.dat"},
        {"\x81\x8D", "\xC2\x81\xC2\x8D"},
    };
    for (const Case& c : cases) {
        // The stored form may use either separator.
        Create(dir + "\\" + c.stored, "x" + c.stored);
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + c.disk)) << c.stored;
        EXPECT_EQ(Contents(dir + "/" + c.stored), "x" + c.stored);
        EXPECT_EQ(GetFileAttributes((dir + "/" + c.stored).c_str()), FILE_ATTRIBUTE_ARCHIVE);
    }
    // Names the code page cannot hold sit beside them: skipped by the search, never mangled,
    // and nothing the program can name opens them.
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/\xE4\xB8\xAD.txt", "utf-8, not 1252"));
    // These two bytes are not valid UTF-8, so the name has no code page form.
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/\xE9t\xE9.txt", "latin-1 bytes"));
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/what?", "a name Windows refuses"));
    // The name given is converted first, so the call looks for C3 A9 "t" C3 A9 on disk and misses
    // the file with the raw bytes.
    EXPECT_EQ(Contents(dir + "/\xE9t\xE9.txt"), "<error 2>");
    std::vector<std::string> expected = {".", ".."};
    for (const Case& c : cases) {
        expected.push_back(c.stored);
    }
    std::sort(expected.begin(), expected.end());
    // The list holds 6 names: four cases and the two dot entries. The disk holds 7, four cases and
    // three skipped names, which is the "size + 1" below.
    EXPECT_EQ(Found(dir + "/*"), expected);
    // Three names skipped; "." and ".." only in the search.
    EXPECT_EQ(NamesOnDisk(dir).size(), expected.size() + 1);
    // Each "?" stands for one character of the code page name, although é takes two bytes on disk.
    // The pattern is therefore matched after the conversion, not against the disk name.
    EXPECT_EQ(Found(dir + "\\r?sum?.*"), std::vector<std::string>{"r\xE9sum\xE9.txt"});
}

TEST(FileApi, SearchPatternsAndFailures) {
    const std::string dir = MakeTempDir();
    for (const char* name : {"a.txt", "b.TXT", "c.htm", ".hidden"}) {
        // Each file contains its own name, which makes ".hidden" 7 bytes long for the size check
        // below.
        Create(dir + "/" + name, name);
    }
    ASSERT_TRUE(CreateDirectory((dir + "/sub").c_str(), nullptr));
    // "*.*" also takes "sub", which has no dot, and ".hidden". Square brackets work as a set of
    // characters, so "[ab].*" finds two files. "none*" expects the empty list that Found gives
    // when the search cannot start.
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.txt", {"a.txt"}},  // exact in case, as the file system compares
        {"*.*", {".", "..", ".hidden", "a.txt", "b.TXT", "c.htm", "sub"}},
        {"?.htm", {"c.htm"}},
        {"sub", {"sub"}},
        {"[ab].*", {"a.txt", "b.TXT"}},
        {"none*", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Found(dir + "/" + c.pattern), c.names) << c.pattern;
    }

    WIN32_FIND_DATA data;
    // A pattern without wildcards finds the entry itself, not what is in the folder, so the next
    // call already reports the end.
    HANDLE search = FindFirstFile((dir + "/sub").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FindNextFile(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    // The refused CloseHandle must leave the search open, since the FindClose after it still
    // succeeds. The second FindClose then finds the handle gone.
    EXPECT_FALSE(CloseHandle(search));  // a search closes with FindClose only
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    search = FindFirstFile((dir + "/.hidden").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // The leading dot alone makes a file hidden; the archive attribute of ordinary files stays
    // beside it.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 7u);
    FindClose(search);

    // The error tells what is missing: the last part of the path gives "file not found", a folder
    // on the way to it, or a drive letter, gives "path not found".
    struct Failure {
        std::string pattern;
        LONG error;
    } failures[] = {
        {dir + "/none*", ERROR_FILE_NOT_FOUND},
        {dir + "/missing/*", ERROR_PATH_NOT_FOUND},
        {"C:\\Windows\\*.*", ERROR_PATH_NOT_FOUND},
    };
    for (const Failure& f : failures) {
        EXPECT_EQ(FindFirstFile(f.pattern.c_str(), &data), INVALID_HANDLE_VALUE) << f.pattern;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(f.error)) << f.pattern;
    }
}

TEST(FileApi, CopyMoveAndDeleteFollowTheWindowsRules) {
    const std::string dir = MakeTempDir();
    const std::string a = dir + "/a.txt";
    // A backslash and a code page é, so the copies and moves below also go through the name
    // conversion.
    const std::string b = dir + "\\caf\xE9.txt";
    const std::string c = dir + "/c.txt";
    Create(a, "alpha");

    // TRUE refuses an existing target; the name is still free here.
    ASSERT_TRUE(CopyFile(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(Contents(b), "alpha");
    EXPECT_TRUE(std::filesystem::exists(dir + "/caf\xC3\xA9.txt"));

    // One call with its expected result and last error. The lambdas capture the paths by reference
    // and run only in the loop below, in table order.
    struct Step {
        const char* what;
        std::function<BOOL()> call;
        bool ok;
        LONG error;
    };
    // The order matters. Until "move to a free name" a.txt and the copy exist and c.txt is
    // missing; that step renames a.txt to c.txt, so the same call repeated right after it fails
    // for want of a source.
    const Step steps[] = {
        {"copy onto an existing file, refused",
         [&] { return CopyFile(a.c_str(), b.c_str(), TRUE); }, false, ERROR_FILE_EXISTS},
        {"copy onto itself", [&] { return CopyFile(a.c_str(), a.c_str(), FALSE); }, false,
         ERROR_SHARING_VIOLATION},
        {"copy of a missing file", [&] { return CopyFile(c.c_str(), b.c_str(), FALSE); }, false,
         ERROR_FILE_NOT_FOUND},
        {"copy into a missing folder",
         [&] { return CopyFile(a.c_str(), (dir + "/no/x").c_str(), FALSE); }, false,
         ERROR_PATH_NOT_FOUND},
        {"move onto an existing file", [&] { return MoveFile(a.c_str(), b.c_str()); }, false,
         ERROR_ALREADY_EXISTS},
        {"move without replacing", [&] { return MoveFileEx(a.c_str(), b.c_str(), 0); }, false,
         ERROR_ALREADY_EXISTS},
        {"move to a free name", [&] { return MoveFile(a.c_str(), c.c_str()); }, true, 0},
        {"move of a missing file", [&] { return MoveFile(a.c_str(), c.c_str()); }, false,
         ERROR_FILE_NOT_FOUND},
        {"delete of a folder", [&] { return DeleteFile(dir.c_str()); }, false, ERROR_ACCESS_DENIED},
        {"name Windows refuses", [&] { return DeleteFile((dir + "/a*").c_str()); }, false,
         ERROR_INVALID_NAME},
        {"drive letter", [&] { return DeleteFile("C:\\a.txt"); }, false, ERROR_PATH_NOT_FOUND},
        {"null name", [&] { return DeleteFile(nullptr); }, false, ERROR_PATH_NOT_FOUND},
    };
    for (const Step& s : steps) {
        // Cleared so that an error left by the step before cannot pass for this one's, and a
        // successful step is seen to leave 0.
        SetLastError(0);
        EXPECT_EQ(s.call() != FALSE, s.ok) << s.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(s.error)) << s.what;
    }
    // The content went with the move, and none of the refused steps changed it.
    EXPECT_EQ(Contents(c), "alpha");

    // a.txt was moved away above, so it is made anew, with other bytes, to show that the copy
    // really overwrites.
    Create(a, "new alpha");
    ASSERT_TRUE(CopyFile(a.c_str(), b.c_str(), FALSE));  // overwrites
    EXPECT_EQ(Contents(b), "new alpha");
    ASSERT_TRUE(MoveFileEx(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Contents(b), "alpha");
    EXPECT_EQ(GetFileAttributes(c.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Folders move too, but never over something.
    ASSERT_TRUE(CreateDirectory((dir + "/d1").c_str(), nullptr));
    ASSERT_TRUE(MoveFile((dir + "/d1").c_str(), (dir + "/d\xE9").c_str()));
    EXPECT_EQ(GetFileAttributes((dir + "/d\xE9").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // The replace flag covers files only: a folder as the target is refused even when it is empty.
    EXPECT_FALSE(MoveFileEx(a.c_str(), (dir + "/d\xE9").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    ASSERT_TRUE(DeleteFile(b.c_str()));
    EXPECT_FALSE(DeleteFile(b.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FileApi, FoldersAndTheCurrentFolder) {
    const std::string dir = MakeTempDir();
    const std::string sub = dir + "/caf\xE9";
    ASSERT_TRUE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory((dir + "/no/deeper").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The one file serves two refusals: it keeps the folder from being removed, and it is itself
    // no folder.
    Create(sub + "/f", "");
    EXPECT_FALSE(RemoveDirectory(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectory((sub + "/f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    // The current folder belongs to the whole process, so it is saved here and put back below for
    // the tests that follow.
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_TRUE(SetCurrentDirectory(sub.c_str()));
    // realpath resolves links in the temporary folder's path, as the system does for the current
    // folder. Its result is UTF-8, where "café" takes 5 bytes; those are cut off and the 4-byte
    // code page form is put in their place.
    char* real = realpath(".", nullptr);
    const std::string expected = std::string(real).substr(0, std::string(real).size() - 5) +
                                 "caf\xE9";  // "café" as the program names it
    std::free(real);
    char buffer[MAX_PATH];
    const DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), expected);
    // On success the length leaves out the terminator, unlike the needed size that a short buffer
    // gets.
    EXPECT_EQ(length, expected.size());
    // A short buffer gets the size it needs, terminator included, and stays untouched.
    char tiny[4] = "abc";
    EXPECT_EQ(GetCurrentDirectory(sizeof tiny, tiny), expected.size() + 1);
    EXPECT_STREQ(tiny, "abc");
    // The empty result means that the file was found and is empty; a missing one would give
    // "<error 2>".
    EXPECT_EQ(Contents("f"), "");  // relative names start there
    EXPECT_FALSE(SetCurrentDirectory("f"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    // A folder the code page cannot name is an error, not a guess.
    ASSERT_EQ(mkdir((dir + "/\xE4\xB8\xAD").c_str(), 0777), 0);
    // Entered with chdir, because no code page name could lead the API there.
    ASSERT_EQ(chdir((dir + "/\xE4\xB8\xAD").c_str()), 0);
    EXPECT_EQ(GetCurrentDirectory(sizeof buffer, buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    ASSERT_EQ(chdir(before), 0);

    // The folder can be removed only once its file is gone.
    ASSERT_TRUE(DeleteFile((sub + "/f").c_str()));
    EXPECT_TRUE(RemoveDirectory(sub.c_str()));
}

TEST(FileApi, ReadOnlyComesFromTheModeBitsEvenForRoot) {
    const std::string dir = MakeTempDir();
    const std::string file = dir + "/locked.txt";
    const std::string other = dir + "/other.txt";
    Create(file, "keep me");
    Create(other, "other");

    ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // Checked with stat as well, so that the attribute is seen in the file's mode and not only in
    // the API's own answer.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // All three write bits have to be clear, for owner, group and others.
    EXPECT_EQ(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
    EXPECT_EQ(GetFileAttributes(file.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    // Whoever runs the test, writing, replacing and deleting are refused.
    EXPECT_EQ(CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The system would allow this: unlink asks for write permission on the folder, not on the
    // file, and root passes the mode bits anyway. The refusal has to come from the API's own look
    // at the mode.
    EXPECT_FALSE(DeleteFile(file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFile(other.c_str(), file.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileEx(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Shows that the refused calls did not empty or replace the file before they failed.
    EXPECT_EQ(Contents(file), "keep me");

    // A copy keeps the attribute, as on Windows.
    ASSERT_TRUE(CopyFile(file.c_str(), (dir + "/copy.txt").c_str(), TRUE));
    EXPECT_EQ(GetFileAttributes((dir + "/copy.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
              FILE_ATTRIBUTE_READONLY);

    // FILE_ATTRIBUTE_NORMAL clears read-only and so makes the file deletable again. It is not
    // reported back: the file shows the archive attribute.
    ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFile(file.c_str()));
    EXPECT_FALSE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FileApi, CreateFileDispositions) {
    const std::string dir = MakeTempDir();
    const std::string file = dir + "/f.bin";
    // The rows share one file and build on each other. `exists` is the state the earlier rows must
    // have left: the first two fail and create nothing, the third creates the file, and the rest
    // find it.
    struct Case {
        DWORD creation;
        bool exists;
        bool ok;
        LONG error;
    } cases[] = {
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {CREATE_NEW, false, true, 0},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {OPEN_EXISTING, true, true, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::filesystem::exists(file), c.exists);
        HANDLE h = CreateFile(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.creation, 0,
                              nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.creation;
        // Some successes carry an error code: CREATE_ALWAYS and OPEN_ALWAYS report that the file
        // was already there. The first CREATE_NEW follows a failed open with nothing cleared in
        // between, so a plain success must set the code to 0 itself.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.creation;
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }

    HANDLE h = CreateFile(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_WRITE_THROUGH, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    // Starts at 99 so that the 0 below can only come from the call.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    // 4 back from the end of 10 bytes is position 6, so the read of up to 8 bytes gets just
    // "6789".
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char tail[8] = {};
    ASSERT_TRUE(ReadFile(h, tail, sizeof tail, &n, nullptr));
    EXPECT_EQ(std::string(tail, n), "6789");
    ASSERT_TRUE(ReadFile(h, tail, sizeof tail, &n, nullptr));
    EXPECT_EQ(n, 0u);  // the end is no error
    // A position before the start of the file is refused.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // SetEndOfFile cuts at the current position, so the pointer is moved to 3 first and the file
    // keeps 3 bytes.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    ASSERT_TRUE(CloseHandle(h));

    // A closed handle is gone for good.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The old value must be recognised as closed by the other calls too, each failing in its own
    // way: FALSE here, INVALID_FILE_SIZE for the size.
    EXPECT_FALSE(ReadFile(h, tail, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    // A folder exists but cannot be opened as a file, so the error is "access denied" and not
    // "file not found".
    EXPECT_EQ(CreateFile(dir.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(FileApi, FileTimesRoundTrip) {
    const std::string dir = MakeTempDir();
    const std::string file = dir + "/t\xE9.txt";
    Create(file, "12345");

    // The fields run year, month, weekday, day, hour, minute, second, millisecond. The weekday is
    // given as 0, a Sunday, and is ignored by the conversion; the way back works out 6.
    SYSTEMTIME written{2001, 2, 0, 3, 4, 5, 6, 789};
    FILETIME lastWrite;
    ASSERT_TRUE(SystemTimeToFileTime(&written, &lastWrite));
    SYSTEMTIME accessed{1999, 12, 0, 31, 23, 59, 59, 0};
    FILETIME lastAccess;
    ASSERT_TRUE(SystemTimeToFileTime(&accessed, &lastAccess));

    HANDLE h = CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The null first time is the creation time, which this test neither sets nor reads.
    ASSERT_TRUE(SetFileTime(h, nullptr, &lastAccess, &lastWrite));
    FILETIME gotAccess;
    FILETIME gotWrite;
    ASSERT_TRUE(GetFileTime(h, nullptr, &gotAccess, &gotWrite));
    EXPECT_EQ(CompareFileTime(&gotWrite, &lastWrite), 0);
    EXPECT_EQ(CompareFileTime(&gotAccess, &lastAccess), 0);
    // A null time is left alone.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &lastAccess));
    ASSERT_TRUE(GetFileTime(h, nullptr, &gotAccess, &gotWrite));
    // The write time now equals the old access time, while the access time itself has not moved.
    EXPECT_EQ(CompareFileTime(&gotWrite, &lastAccess), 0);
    EXPECT_EQ(CompareFileTime(&gotAccess, &lastAccess), 0);
    // Puts the 2001 time back, because the checks after the handle is closed expect it.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &lastWrite));
    CloseHandle(h);

    // The same times read by name instead of through the handle, after it was closed.
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesEx(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &back));
    EXPECT_EQ(back.wYear, 2001);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 3);
    EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
    EXPECT_EQ(back.wHour, 4);
    EXPECT_EQ(back.wMinute, 5);
    EXPECT_EQ(back.wSecond, 6);
    EXPECT_EQ(back.wMilliseconds, 789);

    // The same instant as the C library sees it.
    struct stat st {};
    ASSERT_EQ(stat((dir + "/t\xC3\xA9.txt").c_str(), &st), 0);
    // 2001-02-03 04:05:06 UTC in seconds since 1970: 11,356 days of 86,400 seconds and 14,706
    // seconds into the day. It also shows that the SYSTEMTIME was taken as UTC.
    EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
    EXPECT_EQ(st.st_mtim.tv_nsec, 789000000);
}

// Converts known instants both ways, then refuses impossible dates, then goes through local time
// in winter and in summer.
TEST(FileApi, SystemTimeConversions) {
    struct Case {
        SYSTEMTIME time;
        // Units of 100 ns since the start of 1601. The 1970 row is the 11,644,473,600 seconds
        // between the two epochs times 10,000,000; the 1 ms in the 2000 row adds 10,000; the 2038
        // row lies one second past the largest 32-bit time_t.
        uint64_t ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2000, 2, 2, 29, 12, 0, 0, 1}, 125962992000010000ULL},
        {{2038, 1, 2, 19, 3, 14, 8, 0}, 137919572480000000ULL},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft)) << c.time.wYear;
        EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks) << c.time.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // A byte comparison works because SYSTEMTIME is eight 16-bit fields with no padding. It
        // includes the weekday, so the table has to give the right one.
        EXPECT_EQ(std::memcmp(&back, &c.time, sizeof back), 0) << c.time.wYear;
    }
    // One fault in each row: a year before 1601, 29 February in 1900, which was no leap year,
    // month 13, 31 April, hour 24 and millisecond 1000.
    const SYSTEMTIME invalid[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {1900, 2, 0, 29, 0, 0, 0, 0}, {2001, 13, 0, 1, 0, 0, 0, 0},
        {2001, 4, 0, 31, 0, 0, 0, 0},  {2001, 1, 0, 1, 24, 0, 0, 0}, {2001, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& t : invalid) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&t, &ft)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    // Local time is the C library's zone: a fixed one keeps the test independent of the machine.
    const char* zone = std::getenv("TZ");
    // Copied before the setenv below, which may invalidate the pointer from getenv.
    const std::string saved = zone ? zone : "";
    // In this notation the sign is reversed: CET-1 lies one hour ahead of UTC. CEST, two hours
    // ahead, runs from the last Sunday in March to the last Sunday in October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    SYSTEMTIME winter{2020, 1, 0, 15, 12, 0, 0, 0};
    SYSTEMTIME summer{2020, 7, 0, 15, 12, 0, 0, 0};
    // Both are noon in UTC and show as 13:00 in January and 14:00 in July. The offset has to come
    // from the date converted, not from the day the test runs.
    for (auto [time, hours] : {std::pair{winter, 1}, std::pair{summer, 2}}) {
        FILETIME utc;
        FILETIME local;
        FILETIME again;
        ASSERT_TRUE(SystemTimeToFileTime(&time, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        SYSTEMTIME shown;
        ASSERT_TRUE(FileTimeToSystemTime(&local, &shown));
        EXPECT_EQ(shown.wHour, 12 + hours);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
        EXPECT_EQ(CompareFileTime(&again, &utc), 0);
    }
    // An empty TZ is not the same as none, so a variable that was not set is removed instead of
    // set to an empty string.
    if (zone) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(FileApi, TemporaryNamesAreCreatedAndUnique) {
    const std::string dir = MakeTempDir();
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", dir.c_str(), 1);
    char path[MAX_PATH];
    // The returned length counts the separator added at the end but not the terminator.
    EXPECT_EQ(GetTempPath(sizeof path, path), dir.size() + 1);
    EXPECT_EQ(std::string(path), dir + "/");
    char tiny[2] = "x";
    // Too small a buffer gets the needed size: the folder, the separator and the terminator, hence
    // 2 more. The buffer keeps its old text.
    EXPECT_EQ(GetTempPath(sizeof tiny, tiny), dir.size() + 2);
    EXPECT_STREQ(tiny, "x");
    if (previous) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }

    std::set<std::string> names;
    for (int i = 0; i < 40; ++i) {
        char name[MAX_PATH];
        // Number 0 asks for a free name and creates the file. The answer is the number used, which
        // appears in the name in upper-case hex after the first three letters of the prefix:
        // "cvstudio" gives "cvs".
        const UINT number = GetTempFileName(dir.c_str(), "cvstudio", 0, name);
        ASSERT_NE(number, 0u);
        char expected[MAX_PATH];
        std::snprintf(expected, sizeof expected, "%s/cvs%X.tmp", dir.c_str(), number);
        EXPECT_STREQ(name, expected);
        // insert answers false for a name already seen. The files stay in the folder, so each call
        // has to step past the earlier ones.
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
    }
    // A number given builds the name only.
    char name[MAX_PATH];
    // The folder's own trailing backslash is kept and no second separator is added; with an empty
    // prefix the name is the hex number alone.
    EXPECT_EQ(GetTempFileName((dir + "\\").c_str(), "", 0x1ABC, name), 0x1ABCu);
    EXPECT_EQ(std::string(name), dir + "\\1ABC.tmp");
    EXPECT_FALSE(std::filesystem::exists(dir + "/1ABC.tmp"));
    // With number 0 the file must be created, which a missing folder prevents, so the answer is 0.
    EXPECT_EQ(GetTempFileName((dir + "/missing").c_str(), "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FileApi, ModuleFileName) {
    char name[MAX_PATH];
    // A null module means the running program. /proc/self/exe, resolved by the C library, gives
    // the path to compare with.
    const DWORD length = GetModuleFileName(nullptr, name, sizeof name);
    char* exe = realpath("/proc/self/exe", nullptr);
    ASSERT_NE(exe, nullptr);
    EXPECT_EQ(std::string(name), exe);
    EXPECT_EQ(length, std::strlen(exe));
    std::free(exe);

    // Any address inside a library names the library.
    const auto inLibrary = reinterpret_cast<HMODULE>(reinterpret_cast<void*>(&GetModuleFileName));
    ASSERT_GT(GetModuleFileName(inLibrary, name, sizeof name), 0u);
    // A copy, because `name` is overwritten by the calls below.
    const std::string library = name;
    EXPECT_NE(library.find("libplatform_core"), std::string::npos) << library;
    // So does the handle the loader gives for it, and the program's own handle the program.
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only for a library already loaded, so a non-null one confirms
    // that the path is that of the loaded library. The handle still counts as a reference and is
    // closed below.
    ASSERT_NE(handle, nullptr);
    EXPECT_GT(GetModuleFileName(static_cast<HMODULE>(handle), name, sizeof name), 0u);
    EXPECT_EQ(name, library);
    dlclose(handle);
    void* program = dlopen(nullptr, RTLD_LAZY);
    EXPECT_GT(GetModuleFileName(static_cast<HMODULE>(program), name, sizeof name), 0u);
    EXPECT_NE(std::string(name).find("platform_core_tests"), std::string::npos) << name;
    dlclose(program);
    // An address on the stack lies in no loaded module, so it must be refused.
    int onTheStack = 0;
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(&onTheStack), name, sizeof name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // A short buffer gets as much as fits, terminated, and the error.
    char tiny[5];
    // Five bytes hold four characters and the terminator. When the path is cut, the answer is the
    // buffer's size and not the text's length, which tells a cut name from a whole one.
    EXPECT_EQ(GetModuleFileName(nullptr, tiny, sizeof tiny), sizeof tiny);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::strlen(tiny), 4u);
}

TEST(FileApi, LastErrorIsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1 so that the 0 expected below must have come from the new thread, which starts
    // without the error set here.
    DWORD seen = 1;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(ERROR_INVALID_NAME);
    }).join();
    // Read after the join, so the thread has finished writing it. The other thread's own error
    // must not have replaced this one's.
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
