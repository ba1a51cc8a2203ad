/*
 * Provides the Windows registry calls on top of text files, one per hive. A typical call takes the
 * registry mutex, turns its handle into a hive number and a key path, and has FreshHive reload the
 * tree if the file on disk has changed. Calls that modify a hive also take HiveFileLock before
 * FreshHive, change the tree in memory and let CommitHive write the whole hive back. Readers skip
 * the file lock, because the atomic rename shows them either the old file or the new one. DumpText
 * writes the text form that ParseText reads.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "base/hex_digits.h"
#include "base/percent_coding.h"
#include "platform/registry/locations.h"

namespace {

// Counts the bytes of one name, not of a whole path. SplitSubkey and ParseKeyPath both apply it,
// so a key made through the API is not refused when its file is read back.
constexpr size_t kMaxKeyNameLength = 255;
constexpr int kHiveCount = 3;
constexpr const char* kHiveNames[kHiveCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                "HKEY_LOCAL_MACHINE"};
// The predefined roots are consecutive values from here on, in the order of kHiveNames; RootIndex
// depends on that order.
constexpr uintptr_t kFirstRootValue = 0x80000000u;

// Folds ASCII letters and nothing else, whatever the locale. Bytes above 0x7F must match exactly.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// One node of a hive's tree. Both vectors keep insertion order, and the enumeration calls use
// their positions as indexes, so erasing an entry moves the later ones down by one. Subkeys sit
// behind unique_ptr, so a Key stays at its address when its parent's vector grows.
struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys;

    Key* FindSubkey(std::string_view wanted) {
        for (auto& sub : subkeys)
            if (SameName(sub->name, wanted))
                return sub.get();
        return nullptr;
    }
    // The spelling of the first creation is kept, since a later lookup that differs in case finds
    // the existing key. `created` is set to true but never to false, so a caller can pass one flag
    // along a whole path and learn whether any step added a key.
    Key* FindOrAddSubkey(std::string_view wanted, bool* created = nullptr) {
        if (Key* found = FindSubkey(wanted))
            return found;
        subkeys.push_back(std::make_unique<Key>());
        subkeys.back()->name = std::string(wanted);
        if (created)
            *created = true;
        return subkeys.back().get();
    }
    // The pointer is good until `values` next grows or loses an entry, because the values lie
    // directly in the vector.
    Value* FindValue(std::string_view wanted) {
        for (auto& value : values)
            if (SameName(value.name, wanted))
                return &value;
        return nullptr;
    }
    // Overwriting keeps the value's position and the spelling of its name; the type and data are
    // replaced together.
    void SetValue(std::string_view valueName, DWORD type, std::string data) {
        Value* value = FindValue(valueName);
        if (!value) {
            values.push_back(Value{std::string(valueName), type, {}});
            value = &values.back();
        }
        value->type = type;
        value->data = std::move(data);
    }
};

using KeyPath = std::vector<std::string>;

// What identifies a file's state on disk; a rename by another process changes the inode.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeSeconds = 0;
    int64_t mtimeNanoseconds = 0;

    // `exists` takes part in the comparison, so two stamps of an absent file are equal and an
    // absent hive file is not loaded again on each call.
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.mtimeSeconds = info.st_mtim.tv_sec;
    stamp.mtimeNanoseconds = info.st_mtim.tv_nsec;
    return stamp;
}

struct Hive {
    // Never null, even before the first load, so callers may search it without a check.
    std::unique_ptr<Key> root = std::make_unique<Key>();
    bool loaded = false;
    std::string path;
    FileStamp stamp;
    // The file could not be read: writing would replace what we never saw.
    bool unreadable = false;
    // The file held lines that could not be read; its text is saved beside it before the
    // first write replaces it.
    bool damaged = false;
    std::string damagedText;
};

// What a handle remembers: a path, not a Key pointer. A reload replaces the whole tree and would
// leave pointers dangling, while a path can be looked up again. It follows that a handle whose key
// was deleted works again once a key of the same path is created.
struct OpenKey {
    int hive = 0;
    KeyPath path;
};

struct Registry {
    // Guards the hives and the handle table. It is taken before any HiveFileLock, and keeping that
    // order stops two threads from waiting for each other.
    std::mutex mutex;
    Hive hives[kHiveCount];
    std::unordered_map<uintptr_t, OpenKey> handles;
    uintptr_t nextHandle = 0x1000;
};

// Never destroyed, so registry calls from static destructors still find it.
Registry& TheRegistry() {
    // The language makes this first-use initialisation thread-safe, so the mutex inside needs no
    // separate setup.
    static Registry* registry = new Registry;
    return *registry;
}

// Returns the hive number of a predefined root, or -1 for other handles. For example 0x80000001
// gives 1, the slot of HKEY_CURRENT_USER.
int RootIndex(HKEY key) {
    uintptr_t value = reinterpret_cast<uintptr_t>(key);
    if (value >= kFirstRootValue && value < kFirstRootValue + kHiveCount)
        return static_cast<int>(value - kFirstRootValue);
    return -1;
}

std::string FileOfHive(int hive) {
    // Built anew on each call, so a changed CORVANE_HOME moves the hives at once; FreshHive
    // notices the new path and reloads.
    return corvane::ConfigDir() + "/registry/" + kHiveNames[hive] + ".txt";
}

// ---- text form ----------------------------------------------------------------------------

void AppendHexByte(std::string& out, unsigned char byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

bool IsPlain(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Line breaks, tabs and non-ASCII bytes all become \x escapes, which keeps a value on one line and
// the file pure ASCII. LineParser::Quoted undoes it.
std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (IsPlain(byte)) {
            out += c;
        } else {
            out += "\\x";
            AppendHexByte(out, byte);
        }
    }
    out += '"';
    return out;
}

// A backslash inside a name would read as a path separator and a bare percent sign as an escape,
// so both are encoded: "50%" is written as "50%25". Control characters fall outside the kept range
// too, so a header cannot spill onto a second line.
std::string EscapeKeyName(std::string_view name) {
    // The plain bytes but the escape itself and the marks of a key path.
    static constexpr ByteSet kKept = ByteSet::Range(0x20, 0x7E).Without("%[]\\");
    return PercentEncoded(name, kKept);
}

const char* StringTypeLabel(DWORD type) {
    switch (type) {
        case REG_SZ:
            return "sz";
        case REG_EXPAND_SZ:
            return "expand_sz";
        case REG_MULTI_SZ:
            return "multi_sz";
        default:
            return nullptr;
    }
}

// Picks the most readable form that loses nothing. The terminating NUL of a string is implied by
// the quotes and put back by ParseValueLine, so a multi_sz of a, NUL, b, NUL, NUL is written as
// "a\x00b\x00". A string stored without its NUL cannot use this form and goes out as typed hex
// bytes.
std::string FormatData(const Value& value) {
    const std::string& data = value.data;
    const char* label = StringTypeLabel(value.type);
    if (label && !data.empty() && data.back() == '\0')
        return std::string(label) + ":" +
               QuoteText(std::string_view(data).substr(0, data.size() - 1));
    // The data is little-endian whatever the host is: bytes 2A 00 00 00 are gathered from the last
    // to the first into 0x2A and printed as eight digits. A dword of another length falls through
    // to the hex form.
    if (value.type == REG_DWORD && data.size() == 4) {
        uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(data[i]);
        std::string out = "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(number >> shift) & 0x0F];
        return out;
    }
    // The number in "hex(type)" keeps types without a form of their own. Empty data leaves nothing
    // after the colon, which HexBytes accepts.
    std::string out =
        value.type == REG_BINARY ? std::string("hex:") : "hex(" + std::to_string(value.type) + "):";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        AppendHexByte(out, static_cast<unsigned char>(data[i]));
    }
    return out;
}

void DumpKey(const Key& key, const std::string& path, bool isRoot, std::string& out) {
    // A key without values still gets its header, or it would vanish on the next load. The root
    // needs one only when it has values, and it is then written as "[]".
    if (!isRoot || !key.values.empty())
        out += "[" + path + "]\n";
    for (const Value& value : key.values) {
        out += value.name.empty() ? std::string("@") : QuoteText(value.name);
        out += '=';
        out += FormatData(value);
        out += '\n';
    }
    for (const auto& sub : key.subkeys) {
        // Keys directly below the root have no leading backslash, since ParseKeyPath would take
        // one as an empty name and refuse the line.
        std::string subPath =
            isRoot ? EscapeKeyName(sub->name) : path + "\\" + EscapeKeyName(sub->name);
        DumpKey(*sub, subPath, false, out);
    }
}

std::string DumpText(const Key& root, int hive) {
    // Both lines start with ';', so ParseText passes over them when the file is loaded again.
    std::string out = std::string("; Corvane Studio registry hive ") + kHiveNames[hive] + "\n";
    out +=
        "; [key\\path] lines, then \"name\"=sz:\"text\" | dword:0000002A | hex:01,FF | "
        "hex(type):bytes; @ is the default value\n";
    DumpKey(root, "", true, out);
    return out;
}

// Reads one line of the text form; false on anything malformed.
class LineParser {
public:
    // Keeps a view, so the line's text must outlive the parser. The methods skip blanks before a
    // token, and pos_ never passes the end of the line, which keeps the substr in TakeWord in
    // range. After a failure the position may lie in the middle of a token, so the caller gives up
    // on the line.
    explicit LineParser(std::string_view line) : line_(line) {}

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= line_.size();
    }
    bool Take(char c) {
        SkipBlanks();
        if (pos_ < line_.size() && line_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        SkipBlanks();
        if (line_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }
    // Reads up to the closing quote and fails if the line ends first. Blanks inside the quotes are
    // kept, and other bytes are taken as they stand, so hand-written text need not be escaped
    // beyond quotes and backslashes.
    bool Quoted(std::string& out) {
        if (!Take('"'))
            return false;
        out.clear();
        while (pos_ < line_.size()) {
            char c = line_[pos_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= line_.size())
                return false;
            char next = line_[pos_++];
            if (next == '"' || next == '\\') {
                out += next;
            } else if (next == 'x' && pos_ + 1 < line_.size() && HexValue(line_[pos_]) >= 0 &&
                       HexValue(line_[pos_ + 1]) >= 0) {
                out += static_cast<char>(HexValue(line_[pos_]) * 16 + HexValue(line_[pos_ + 1]));
                pos_ += 2;
            } else {
                return false;
            }
        }
        return false;
    }
    // Accepts one to eight digits, so "2A" and "0000002A" both give 42. A ninth digit would push
    // bits out of the 32, so it fails.
    bool HexNumber(uint32_t& out) {
        SkipBlanks();
        size_t digits = 0;
        out = 0;
        while (pos_ < line_.size() && HexValue(line_[pos_]) >= 0) {
            if (++digits > 8)
                return false;
            out = (out << 4) | static_cast<uint32_t>(HexValue(line_[pos_++]));
        }
        return digits > 0;
    }
    bool Decimal(uint32_t& out) {
        SkipBlanks();
        size_t digits = 0;
        uint64_t value = 0;
        while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9') {
            value = value * 10 + static_cast<uint64_t>(line_[pos_++] - '0');
            // Testing after each digit keeps the 64-bit sum far from overflow. The largest number
            // accepted is 4294967295.
            if (++digits > 10 || value > 0xFFFFFFFFu)
                return false;
        }
        out = static_cast<uint32_t>(value);
        return digits > 0;
    }
    bool HexBytes(std::string& out) {
        out.clear();
        // Nothing after the colon is valid and stands for data of zero length.
        if (AtEnd())
            return true;
        do {
            SkipBlanks();
            if (pos_ + 1 >= line_.size() || HexValue(line_[pos_]) < 0 ||
                HexValue(line_[pos_ + 1]) < 0)
                return false;
            out += static_cast<char>(HexValue(line_[pos_]) * 16 + HexValue(line_[pos_ + 1]));
            // A comma promises another pair: "01,02" gives two bytes, while "01," fails when the
            // loop looks for the digits.
            pos_ += 2;
        } while (Take(','));
        return AtEnd();
    }

private:
    void SkipBlanks() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t'))
            ++pos_;
    }
    std::string_view line_;
    size_t pos_ = 0;
};

// Splits the text between the brackets at backslashes and decodes %XX. Empty text is the root and
// gives an empty path. The loop runs one step past the end so that the last name is closed by the
// same code as the others.
bool ParseKeyPath(std::string_view inside, KeyPath& path) {
    path.clear();
    if (inside.empty())
        return true;
    std::string name;
    for (size_t i = 0; i <= inside.size(); ++i) {
        if (i == inside.size() || inside[i] == '\\') {
            // The length is that of the decoded name. The empty test refuses leading, trailing and
            // doubled backslashes.
            if (name.empty() || name.size() > kMaxKeyNameLength)
                return false;
            path.push_back(std::move(name));
            name.clear();
            continue;
        }
        char c = inside[i];
        if (c == '%') {
            if (i + 2 >= inside.size() || HexValue(inside[i + 1]) < 0 ||
                HexValue(inside[i + 2]) < 0)
                return false;
            char byte = static_cast<char>(HexValue(inside[i + 1]) * 16 + HexValue(inside[i + 2]));
            // The API passes names as C strings, so a name with a NUL inside could never be asked
            // for.
            if (byte == '\0')
                return false;
            name += byte;
            // Skips the two digits. In "a%20b" the sign is at 1, i becomes 3, and the loop goes on
            // at 4 with the b.
            i += 2;
        } else {
            name += c;
        }
    }
    return true;
}

bool ParseValueLine(std::string_view line, Value& value) {
    LineParser in(line);
    value = Value{};
    // The default value is spelled @ alone; a quoted empty name is refused, so there is just one
    // way to write it.
    if (!in.Take('@') && !(in.Quoted(value.name) && !value.name.empty()))
        return false;
    if (value.name.find('\0') != std::string::npos)
        return false;
    if (!in.Take('='))
        return false;

    struct StringKind {
        const char* word;
        DWORD type;
    };
    static const StringKind kStringKinds[] = {
        {"sz:", REG_SZ}, {"expand_sz:", REG_EXPAND_SZ}, {"multi_sz:", REG_MULTI_SZ}};
    for (const StringKind& kind : kStringKinds) {
        if (!in.TakeWord(kind.word))
            continue;
        value.type = kind.type;
        if (!in.Quoted(value.data))
            return false;
        // Puts back the terminator that FormatData left out.
        value.data += '\0';
        return in.AtEnd();
    }
    if (in.TakeWord("dword:")) {
        uint32_t number = 0;
        if (!in.HexNumber(number) || !in.AtEnd())
            return false;
        value.type = REG_DWORD;
        // Lowest byte first, the reverse of the gathering in FormatData.
        for (int i = 0; i < 4; ++i)
            value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
        return true;
    }
    if (in.TakeWord("hex:")) {
        value.type = REG_BINARY;
        return in.HexBytes(value.data);
    }
    // Any type number is accepted, including those that have a word of their own. This is how a
    // string stored without its NUL comes back unchanged.
    if (in.TakeWord("hex(")) {
        uint32_t type = 0;
        if (!in.Decimal(type) || !in.Take(')') || !in.Take(':'))
            return false;
        value.type = type;
        return in.HexBytes(value.data);
    }
    return false;
}

// Builds a tree from the text form. Malformed lines are skipped and counted; the first one's
// number goes to *firstError.
std::unique_ptr<Key> ParseText(std::string_view text, int* badLines, int* firstError) {
    auto root = std::make_unique<Key>();
    Key* current = nullptr;
    int lineNumber = 0;
    *badLines = 0;
    *firstError = 0;
    // Uses the line number of the moment, so it has to be called while the bad line is still the
    // current one.
    auto fail = [&] {
        if ((*badLines)++ == 0)
            *firstError = lineNumber;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines count as well, so the number reported matches what an editor
        // shows.
        ++lineNumber;
        // Removing '\r' lets files with Windows line ends load. Trimming cannot harm names or
        // strings, which are closed by a bracket or a quote.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == ';')
            continue;

        if (line.front() == '[') {
            KeyPath path;
            if (line.back() != ']' || !ParseKeyPath(line.substr(1, line.size() - 2), path)) {
                current = nullptr;  // values under an unreadable header have no home
                fail();
                continue;
            }
            // Missing parents are made on the way, so "[a\b]" needs no "[a]" before it. A header
            // that appears twice goes on filling the same key.
            current = root.get();
            for (const std::string& name : path)
                current = current->FindOrAddSubkey(name);
            continue;
        }
        Value value;
        // `current` is null before the first header and after an unreadable one; value lines there
        // count as bad. A repeated name overwrites the earlier value.
        if (!current || !ParseValueLine(line, value)) {
            fail();
            continue;
        }
        current->SetValue(value.name, value.type, std::move(value.data));
    }
    return root;
}

// ---- hive files -------------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    // Copying from an empty file sets the fail bit of `bytes`, not of `in`, so an empty file still
    // succeeds with empty text.
    bytes << in.rdbuf();
    if (in.bad())
        return false;
    out = bytes.str();
    return true;
}

void LoadHiveFile(Hive& hive, const std::string& path) {
    hive = Hive{};
    hive.loaded = true;
    hive.path = path;
    // Taken before the file is read. If another process replaces the file in between, the stamp is
    // too old and the next FreshHive loads again; the other way round the change would go
    // unnoticed.
    hive.stamp = StampOf(path);
    // No file is a normal state: the hive is simply empty, and the first commit creates it.
    if (!hive.stamp.exists)
        return;
    std::string text;
    if (!ReadWholeFile(path, text)) {
        // Readers now see an empty tree, while the calls that modify keys or values test this flag
        // and refuse.
        hive.unreadable = true;
        return;
    }
    int badLines = 0;
    int firstError = 0;
    hive.root = ParseText(text, &badLines, &firstError);
    if (badLines > 0) {
        hive.damaged = true;
        hive.damagedText = std::move(text);
    }
}

// Brings the hive up to date with its file. Requires: the registry lock is held.
Hive& FreshHive(int index) {
    Hive& hive = TheRegistry().hives[index];
    std::string path = FileOfHive(index);
    // A reload frees the old tree, so Key pointers obtained before this call must be looked up
    // again.
    if (!hive.loaded || hive.path != path || !(StampOf(path) == hive.stamp))
        LoadHiveFile(hive, path);
    return hive;
}

// Serialises read-modify-write cycles between processes sharing the same hive file.
class HiveFileLock {
public:
    explicit HiveFileLock(int index) {
        std::string path = FileOfHive(index);
        std::string folder = path.substr(0, path.rfind('/'));
        if (!corvane::EnsureDirectory(folder))
            return;
        // The lock sits on a file of its own because each commit renames a new file over the hive;
        // a lock on the hive would stay with the replaced inode. O_CLOEXEC keeps a program started
        // meanwhile from inheriting the descriptor and with it the lock.
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        // A signal can interrupt the wait, so EINTR starts it again.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~HiveFileLock() {
        // Closing the descriptor releases the lock. The lock file stays behind, since deleting it
        // could leave two processes holding locks on different files of the same name.
        if (fd_ >= 0)
            ::close(fd_);
    }
    HiveFileLock(const HiveFileLock&) = delete;
    HiveFileLock& operator=(const HiveFileLock&) = delete;

private:
    int fd_ = -1;
};

// Writes the hive after a change. On failure the hive is read back from its file, so memory
// never holds a change the disk lacks. Requires: the registry lock is held.
LONG CommitHive(int index) {
    // FreshHive must have run before this, because it sets the path used here.
    Hive& hive = TheRegistry().hives[index];
    bool ok = corvane::EnsureDirectory(hive.path.substr(0, hive.path.rfind('/')));
    // The old text has to be saved first: if that fails, `ok` is false and the hive file is not
    // replaced. Clearing the flag keeps later commits from writing over the saved copy.
    if (hive.damaged) {
        ok = ok && corvane::WriteFileAtomically(hive.path + ".damaged", hive.damagedText);
        if (ok) {
            hive.damaged = false;
            hive.damagedText.clear();
        }
    }
    ok = ok && corvane::WriteFileAtomically(hive.path, DumpText(*hive.root, index));
    if (!ok) {
        LoadHiveFile(hive, hive.path);
        return ERROR_ACCESS_DENIED;
    }
    // Records our own write, so the next FreshHive does not take it for a foreign change and parse
    // the file again.
    hive.stamp = StampOf(hive.path);
    return ERROR_SUCCESS;
}

// ---- handles and paths ------------------------------------------------------------------

LONG SplitSubkey(LPCSTR subkey, KeyPath& parts) {
    parts.clear();
    if (!subkey)
        return ERROR_SUCCESS;
    std::string_view text(subkey);
    // One trailing backslash is forgiven: "Software\Demo\" gives two names. A null, an empty text
    // or a lone "\" leaves `parts` empty, which stands for the handle's own key.
    if (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    if (text.empty())
        return ERROR_SUCCESS;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\\', start);
        std::string_view name = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Leading and doubled backslashes produce an empty name and end up here.
        if (name.empty() || name.size() > kMaxKeyNameLength)
            return ERROR_INVALID_NAME;
        parts.emplace_back(name);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

// The hive and path a handle stands for. Requires: the registry lock is held.
LONG ResolveHandle(HKEY key, OpenKey& out) {
    int root = RootIndex(key);
    if (root >= 0) {
        out = OpenKey{root, {}};
        return ERROR_SUCCESS;
    }
    auto& handles = TheRegistry().handles;
    auto found = handles.find(reinterpret_cast<uintptr_t>(key));
    // A closed handle also lands here, since its entry is gone and NewHandle does not give out the
    // same number again.
    if (found == handles.end())
        return ERROR_INVALID_HANDLE;
    out = found->second;
    return ERROR_SUCCESS;
}

// An empty path gives back the starting key, which is how callers address a handle's own key.
Key* FindKey(Key* root, const KeyPath& path) {
    Key* key = root;
    for (const std::string& name : path) {
        key = key->FindSubkey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

// A handle's key in the current hive. Requires: the registry lock is held.
LONG KeyOfHandle(HKEY handle, OpenKey& open, Key*& key) {
    LONG result = ResolveHandle(handle, open);
    if (result != ERROR_SUCCESS)
        return result;
    // The handle may be valid while its key is gone, removed by this process or another; that case
    // has its own error. The pointer found holds only while the lock is held and no reload or
    // deletion intervenes.
    key = FindKey(FreshHive(open.hive).root.get(), open.path);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

HKEY NewHandle(OpenKey open) {
    Registry& registry = TheRegistry();
    // Numbers run 0x1000, 0x1004 and so on, starting far below the predefined roots, and null is
    // never handed out.
    uintptr_t value = registry.nextHandle;
    registry.nextHandle += 4;
    registry.handles.emplace(value, std::move(open));
    return reinterpret_cast<HKEY>(value);
}

// Needs room for the name and its NUL; both enumeration calls check that before they call it.
void CopyName(const std::string& name, LPSTR out) {
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
}

// Reads the unnamed value as text. A key without one reads as an empty string of size 1 and not as
// an error. `size` must not be null; it always counts the NUL, and a null `data` asks for the size
// alone.
LONG QueryDefaultString(Key* key, LPSTR data, LONG* size) {
    static const Value kEmpty{"", REG_SZ, std::string(1, '\0')};
    const Value* value = key->FindValue("");
    if (!value)
        value = &kEmpty;
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    // A stored string always reaches the caller NUL-terminated.
    std::string text = value->data;
    if (text.empty() || text.back() != '\0')
        text += '\0';
    LONG needed = static_cast<LONG>(text.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, text.data(), text.size());
    }
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

// Opening the same key twice gives two handles, each to be closed on its own. The options and
// access arguments are ignored.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, HKEY* phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    Key* key = nullptr;
    LONG result = KeyOfHandle(hKey, open, key);
    if (result != ERROR_SUCCESS)
        return result;
    KeyPath parts;
    if ((result = SplitSubkey(lpSubKey, parts)) != ERROR_SUCCESS)
        return result;
    // A predefined root opened as itself comes back unchanged and takes no entry in the handle
    // table, which fits RegCloseKey treating roots as nothing to close.
    if (parts.empty() && RootIndex(hKey) >= 0) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    if (!FindKey(key, parts))
        return ERROR_FILE_NOT_FOUND;
    // The new handle holds the full path from the hive's root, so it does not depend on the handle
    // it was opened from.
    open.path.insert(open.path.end(), parts.begin(), parts.end());
    *phkResult = NewHandle(std::move(open));
    return ERROR_SUCCESS;
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, HKEY* phkResult) {
    return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, const void*,
                     HKEY* phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    LONG result = ERROR_SUCCESS;
    KeyPath parts;
    if ((result = SplitSubkey(lpSubKey, parts)) != ERROR_SUCCESS)
        return result;
    OpenKey open;
    Key* key = nullptr;
    if ((result = KeyOfHandle(hKey, open, key)) != ERROR_SUCCESS)
        return result;
    bool created = false;
    // Only a key that must be made needs the file lock; opening one stays cheap.
    if (!FindKey(key, parts)) {
        HiveFileLock fileLock(open.hive);
        // Another process may have written while this one waited for the lock, so the hive is
        // checked again and the key found before is looked up anew.
        Hive& hive = FreshHive(open.hive);
        if (hive.unreadable)
            return ERROR_ACCESS_DENIED;
        key = FindKey(hive.root.get(), open.path);
        if (!key)
            return ERROR_KEY_DELETED;
        for (const std::string& name : parts)
            key = key->FindOrAddSubkey(name, &created);
        // If another process made the same key first, no step added anything. Nothing is written
        // then, and the disposition says the key was opened.
        if (created && (result = CommitHive(open.hive)) != ERROR_SUCCESS)
            return result;
    }
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    if (parts.empty() && RootIndex(hKey) >= 0) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    open.path.insert(open.path.end(), parts.begin(), parts.end());
    *phkResult = NewHandle(std::move(open));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, HKEY* phkResult) {
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, phkResult, nullptr);
}

LONG RegCloseKey(HKEY hKey) {
    // Predefined roots are never in the table, so closing one succeeds and does nothing.
    if (RootIndex(hKey) >= 0)
        return ERROR_SUCCESS;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS
                                                                     : ERROR_INVALID_HANDLE;
}

// Gives back the stored bytes unchanged, so unlike QueryDefaultString it adds no NUL to a string.
// A null name means the default value, and a null lpData asks for the type and size.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    Key* key = nullptr;
    LONG result = KeyOfHandle(hKey, open, key);
    if (result != ERROR_SUCCESS)
        return result;
    const Value* value = key->FindValue(lpValueName ? lpValueName : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (lpType)
        *lpType = value->type;
    DWORD size = static_cast<DWORD>(value->data.size());
    if (lpData) {
        // The type has been delivered by now and the needed size is stored, so the caller can
        // enlarge the buffer and ask again.
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, value->data.data(), size);
    }
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    if (!lpData && cbData > 0)
        return ERROR_INVALID_PARAMETER;
    // Keeps a dword at the four bytes that the "dword:" form can express.
    if (dwType == REG_DWORD && cbData != 4)
        return ERROR_INVALID_DATA;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    // The handle is just resolved here and its key is looked up later, because a lookup before the
    // file lock could rest on a tree that FreshHive then replaces.
    LONG result = ResolveHandle(hKey, open);
    if (result != ERROR_SUCCESS)
        return result;
    HiveFileLock fileLock(open.hive);
    Hive& hive = FreshHive(open.hive);
    if (hive.unreadable)
        return ERROR_ACCESS_DENIED;
    Key* key = FindKey(hive.root.get(), open.path);
    if (!key)
        return ERROR_KEY_DELETED;
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    key->SetValue(lpValueName ? lpValueName : "", dwType, std::move(data));
    return CommitHive(open.hive);
}

LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, LONG* lpcbData) {
    if (!lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    Key* key = nullptr;
    LONG result = KeyOfHandle(hKey, open, key);
    if (result != ERROR_SUCCESS)
        return result;
    KeyPath parts;
    if ((result = SplitSubkey(lpSubKey, parts)) != ERROR_SUCCESS)
        return result;
    key = FindKey(key, parts);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    return QueryDefaultString(key, lpData, lpcbData);
}

// Sets the default value of the key or of a subkey, making missing subkeys on the way. They and
// the value reach the disk in one commit.
LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
    if (dwType != REG_SZ || !lpData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    LONG result = ResolveHandle(hKey, open);
    if (result != ERROR_SUCCESS)
        return result;
    KeyPath parts;
    if ((result = SplitSubkey(lpSubKey, parts)) != ERROR_SUCCESS)
        return result;
    HiveFileLock fileLock(open.hive);
    Hive& hive = FreshHive(open.hive);
    if (hive.unreadable)
        return ERROR_ACCESS_DENIED;
    Key* key = FindKey(hive.root.get(), open.path);
    if (!key)
        return ERROR_KEY_DELETED;
    for (const std::string& name : parts)
        key = key->FindOrAddSubkey(name);
    // The length comes from the text itself and includes its NUL; the size argument is ignored.
    key->SetValue("", REG_SZ, std::string(lpData, std::strlen(lpData) + 1));
    return CommitHive(open.hive);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    Key* key = nullptr;
    LONG result = KeyOfHandle(hKey, open, key);
    if (result != ERROR_SUCCESS)
        return result;
    // The index is a position in the current list, so a caller that deletes while it enumerates
    // must allow for later values moving down.
    if (dwIndex >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = key->values[dwIndex];
    DWORD size = static_cast<DWORD>(value.data.size());
    // Strictly less, because the capacity must also hold the NUL: a name of 5 characters needs 6.
    bool nameFits = value.name.size() < *lpcchValueName;
    bool dataFits = !lpData || *lpcbData >= size;
    // Both are tested before anything is copied, so the caller's buffers are left alone on
    // failure. The data size is still reported.
    if (!nameFits || !dataFits) {
        if (lpcbData)
            *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    CopyName(value.name, lpValueName);
    *lpcchValueName = static_cast<DWORD>(value.name.size());
    if (lpType)
        *lpType = value.type;
    if (lpData)
        std::memcpy(lpData, value.data.data(), size);
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD,
                   LPSTR lpClass, LPDWORD lpcchClass, void*) {
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    Key* key = nullptr;
    LONG result = KeyOfHandle(hKey, open, key);
    if (result != ERROR_SUCCESS)
        return result;
    if (dwIndex >= key->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::string& name = key->subkeys[dwIndex]->name;
    if (name.size() >= *lpcchName)
        return ERROR_MORE_DATA;
    CopyName(name, lpName);
    *lpcchName = static_cast<DWORD>(name.size());
    // Keys have no class here, so the caller gets an empty one of length 0.
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = '\0';
    if (lpcchClass)
        *lpcchClass = 0;
    return ERROR_SUCCESS;
}

LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    // RegEnumKeyExA writes the name's length back through its pointer; this caller has no use for
    // it, so it goes to a local copy.
    DWORD size = cchName;
    return RegEnumKeyExA(hKey, dwIndex, lpName, &size, nullptr, nullptr, nullptr, nullptr);
}

// Removes the key with everything below it. An empty subkey name deletes the handle's own key.
// Handles to removed keys stay in the table and report ERROR_KEY_DELETED when used.
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    LONG result = ResolveHandle(hKey, open);
    if (result != ERROR_SUCCESS)
        return result;
    KeyPath parts;
    if ((result = SplitSubkey(lpSubKey, parts)) != ERROR_SUCCESS)
        return result;
    KeyPath full = open.path;
    full.insert(full.end(), parts.begin(), parts.end());
    // The path is empty only for a predefined root, which cannot be deleted. The test also makes
    // full.back() and full.end() - 1 valid below.
    if (full.empty())
        return ERROR_ACCESS_DENIED;

    HiveFileLock fileLock(open.hive);
    Hive& hive = FreshHive(open.hive);
    if (hive.unreadable)
        return ERROR_ACCESS_DENIED;
    // Tells a handle whose own key is gone from a subkey that was not found.
    if (!FindKey(hive.root.get(), open.path))
        return ERROR_KEY_DELETED;
    KeyPath parentPath(full.begin(), full.end() - 1);
    Key* parent = FindKey(hive.root.get(), parentPath);
    if (!parent)
        return ERROR_FILE_NOT_FOUND;
    auto& subkeys = parent->subkeys;
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
        if (!SameName((*it)->name, full.back()))
            continue;
        // Frees the whole branch and invalidates the iterator, so the loop is left at once.
        subkeys.erase(it);
        return CommitHive(open.hive);
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    OpenKey open;
    LONG result = ResolveHandle(hKey, open);
    if (result != ERROR_SUCCESS)
        return result;
    HiveFileLock fileLock(open.hive);
    Hive& hive = FreshHive(open.hive);
    if (hive.unreadable)
        return ERROR_ACCESS_DENIED;
    Key* key = FindKey(hive.root.get(), open.path);
    if (!key)
        return ERROR_KEY_DELETED;
    std::string_view name = lpValueName ? lpValueName : "";
    auto& values = key->values;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!SameName(it->name, name))
            continue;
        values.erase(it);
        return CommitHive(open.hive);
    }
    // Nothing has changed on this way out, so nothing is written.
    return ERROR_FILE_NOT_FOUND;
}

// Replaces %NAME% with environment values. With HOME set to /h, "%HOME%/x" becomes "/h/x" and the
// result is 5, counting the NUL. Inserted values are not scanned again, so a percent sign inside
// one stays as it is.
DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
    if (!lpSrc)
        return 0;
    std::string_view source(lpSrc);
    std::string out;
    size_t pos = 0;
    while (pos < source.size()) {
        size_t open = source.find('%', pos);
        if (open == std::string_view::npos) {
            out += source.substr(pos);
            break;
        }
        out += source.substr(pos, open - pos);
        size_t close = source.find('%', open + 1);
        // A percent sign without a partner is ordinary text, and so is the rest of the source.
        if (close == std::string_view::npos) {
            out += source.substr(open);
            break;
        }
        std::string name(source.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            pos = close + 1;
        } else if (name.empty()) {
            out += "%%";
            pos = close + 1;
        } else {
            // Unknown: keep "%NAME" and let the closing '%' open the next name, as Windows does.
            out += source.substr(open, close - open);
            // With FOO unset and HOME set to /h, "%FOO%HOME%" gives "%FOO" here, then expands
            // HOME, and ends as "%FOO/h".
            pos = close;
        }
    }
    // A buffer that is null or too small is not written to at all; the returned size tells the
    // caller how much is needed.
    DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed)
        std::memcpy(lpDst, out.c_str(), needed);
    return needed;
}

namespace corvane::registry {

std::string HiveFilePath(HKEY root) {
    // Needs no lock, since the path depends on the environment and not on the registry's state. A
    // handle that is not a predefined root gives an empty string.
    int index = RootIndex(root);
    return index < 0 ? std::string() : FileOfHive(index);
}

std::string DumpHive(HKEY root) {
    int index = RootIndex(root);
    if (index < 0)
        return {};
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    // Shows the file's present content, including changes made by other processes, in the form
    // LoadHive accepts.
    return DumpText(*FreshHive(index).root, index);
}

bool LoadHive(HKEY root, std::string_view text, int* errorLine) {
    if (errorLine)
        *errorLine = 0;
    int index = RootIndex(root);
    if (index < 0)
        return false;
    int badLines = 0;
    int firstError = 0;
    // Parsed before any lock is taken, since it touches no shared state. One bad line rejects the
    // whole text and leaves the hive as it was.
    std::unique_ptr<Key> tree = ParseText(text, &badLines, &firstError);
    if (badLines > 0) {
        if (errorLine)
            *errorLine = firstError;
        return false;
    }
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    HiveFileLock fileLock(index);
    // Needed although its tree is about to be replaced: it sets the path that CommitHive writes to
    // and picks up the text of a damaged file, which is then saved before the new hive goes over
    // it.
    Hive& hive = FreshHive(index);
    // A file we could not read is replaced on purpose here: the caller gives the whole hive.
    hive.unreadable = false;
    hive.root = std::move(tree);
    return CommitHive(index) == ERROR_SUCCESS;
}

}  // namespace corvane::registry
