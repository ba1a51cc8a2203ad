/*
 * Loads ini-style text into stanzas of key=value pairs, lets callers look them up, change, merge
 * and walk them, and writes them back. Reading brings line ends to LF, splits the text into tokens
 * and appends one heap-allocated stanza per header to the list the file object owns. Merging and
 * entry walks go by the directory stanza's keys, so a stanza it doesn't name is passed over there,
 * though it is still written. Saving with a merge goes through a second, temporary file object
 * read from disk. Two closing functions build the configuration path from a registry value.
 */
#include "foundation/config_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/paths.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"

namespace {

// A null on either side is no match, even null against null, so a missing name is not found by any
// lookup built on this.
bool SameName(const char* a, const char* b) {
    return a && b && AsciiCompareNoCase(a, b) == 0;
}

// Text beyond 1023 characters is cut: vsnprintf counts the NUL within the buffer's size.
std::string FormatText(const char* format, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

// The attribute makes the compiler check the arguments from the third on against the format, the
// second parameter.
void Log(const char* category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(const char* category, const char* format, ...) {
    // Tested before formatting, so a disabled log costs no formatting work.
    if (!IsLogEnabled())
        return;
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    LogTimestamp();
    // The finished text goes in as an argument, not as the format; a '%' in a file name would
    // otherwise be read as a conversion.
    LogMessage(category, "%s", text.c_str());
}

// RAII holder of a TMutex.
class MutexHolder {
public:
    explicit MutexHolder(TMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~MutexHolder() { m_mutex.Unlock(); }
    // A copy would unlock the same mutex a second time when it is destroyed.
    MutexHolder(const MutexHolder&) = delete;
    MutexHolder& operator=(const MutexHolder&) = delete;

private:
    // Held by reference, so the mutex must outlive the holder.
    TMutex& m_mutex;
};

// ---- tokenizer ----------------------------------------------------------------------------

enum Token : int32_t {
    // The numbers show up in the log lines Read writes on a syntax error: "Expected a key(4)"
    // means a stanza name stood where a key was due.
    kEndOfFile = 1,
    kKey = 2,
    kNewline = 3,
    kStanzaName = 4,
    kValue = 5,
    kEquals = 6,
};

// Get returns bytes as 0 to 255, so -1 cannot be mistaken for a character of the file, not even
// for byte 0xFF.
constexpr int kEof = -1;
constexpr size_t kTokenBufferSize = 4096;
// The longest name kept has 254 characters. A dropped name becomes an empty one; its stanza or
// pair is still added.
constexpr size_t kMaxNameLength = 255;  // names this long or longer are dropped

// Reads tokens from the file's text (line ends already LF). A name is stored up to the token
// buffer's size less one byte; longer ones are read whole but kept cut, and Length() tells
// their real length. Values are kept whole: Write puts out values of any length.
class Tokenizer {
public:
    // Keeps a view of the text, not a copy, so the text must outlive the tokenizer. `bufferSize`
    // must be at least 1, or the subtraction wraps round.
    Tokenizer(std::string_view text, size_t bufferSize) : m_input(text), m_limit(bufferSize - 1) {}

    // '=' and a line feed are tokens just when they come first; after leading blanks the rest is a
    // comment, a stanza name or a key. For "a=1" Read calls this twice, getting kKey with "a" and
    // then kEquals, and leaves "1" to NextValueToken.
    int32_t NextKeyToken() {
        Reset();
        int c = Get();
        if (c == kEof)
            return kEndOfFile;
        if (c == '=')
            return kEquals;
        if (c == '\n')
            return kNewline;
        // Leading blanks are dropped here, before ReadKey; blanks further on, such as the one
        // before '=' in "a =1", become part of the key.
        while (c == ' ' || c == '\t')
            c = Get();
        Unget(c);

        c = Get();
        if (c == ';') {
            // The comment takes its line feed with it and counts as one newline token, so it ends
            // a key list just as an empty line does.
            while (c != kEof && c != '\n')
                c = Get();
            return kNewline;
        }
        if (c == '[')
            return ReadStanzaName();
        Unget(c);
        return ReadKey();
    }

    // Up to the line feed (consumed) or the end of the file.
    int32_t NextValueToken() {
        Reset();
        // Lifts the length limit for Store while the value is read; it must be set back before the
        // next name, which relies on the limit.
        m_unbounded = true;
        while (true) {
            int c = Get();
            if (c == kEof || c == '\n')
                break;
            if (c != '\\') {
                Store(c);
                continue;
            }
            int next = Get();
            // A backslash that ends the line is plain text, not a line continuation: the value
            // keeps it and stops there.
            if (next == kEof || next == '\n') {
                Store('\\');
                break;
            }
            StoreEscaped(next);
        }
        m_unbounded = false;
        return kValue;
    }

    const std::string& Text() const { return m_text; }
    // Length after escapes are resolved, counting characters that Store left out; comparing
    // Text().size() instead would miss that a name was cut.
    size_t Length() const { return m_length; }

private:
    int Get() {
        if (m_pos >= m_input.size()) {
            ++m_pos;  // so that Unget after the end stays at the end
            return kEof;
        }
        // Without the cast, bytes above 127 could come out negative where char is signed, and 0xFF
        // would equal kEof.
        return static_cast<unsigned char>(m_input[m_pos++]);
    }
    // Get always advances, even at the end, so one step back undoes it.
    void Unget(int) { --m_pos; }
    void Reset() {
        m_text.clear();
        m_length = 0;
    }
    // Counts first, then stores if there is room, so m_length keeps growing after m_text has
    // stopped.
    void Store(int c) {
        ++m_length;
        if (m_unbounded || m_text.size() < m_limit)
            m_text += static_cast<char>(c);
    }
    // After a backslash: r, n and backslash are escapes; any other character keeps both.
    void StoreEscaped(int next) {
        if (next == 'r') {
            Store('\r');
        } else if (next == 'n') {
            Store('\n');
        } else if (next == '\\') {
            Store('\\');
        } else {
            Store('\\');
            Store(next);
        }
    }

    // Called with the '[' already consumed; consumes the ']' as well. Line feeds do not end the
    // name.
    int32_t ReadStanzaName() {
        while (true) {
            int c = Get();
            if (c == kEof || c == ']')
                return kStanzaName;
            if (c != '\\') {
                Store(c);
                continue;
            }
            int next = Get();
            // A backslash does not escape the bracket: "[a\]" is the stanza named a\.
            if (next == kEof || next == ']') {
                Store('\\');
                return kStanzaName;
            }
            StoreEscaped(next);
        }
    }

    // Leaves the character that ended the key unread, so the next NextKeyToken call reports it and
    // Read can check that it is '='.
    int32_t ReadKey() {
        while (true) {
            int c = Get();
            // A last line that breaks off before its '=' yields the end of the file rather than a
            // key, so Read drops that piece and still keeps the stanza.
            if (c == kEof)
                return kEndOfFile;
            if (c == '\n' || c == ';' || c == '=' || c == '[') {
                Unget(c);
                return kKey;
            }
            if (c != '\\') {
                Store(c);
                continue;
            }
            int next = Get();
            if (next == kEof)
                return kEndOfFile;
            if (next == '=' || next == ';' || next == '\n') {
                Store('\\');
                Unget(next);
                continue;
            }
            StoreEscaped(next);
        }
    }

    std::string_view m_input;
    // May run past the end of the input, one step for each Get made there; Get compares with >=
    // for that reason.
    size_t m_pos = 0;
    size_t m_limit;
    // True only while NextValueToken runs.
    bool m_unbounded = false;
    std::string m_text;
    size_t m_length = 0;
};

// CR LF and a bare LF both end a line.
std::string NormaliseLineEnds(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Drops a CR only when an LF follows directly; a lone CR stays as data.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

// Makes the text fit on one line, in a form StoreEscaped turns back: a line feed inside a value
// goes out as \n instead of ending the value early. Null gives an empty text.
std::string EscapeText(const char* text) {
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        switch (*text) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += *text;
        }
    }
    return out;
}

// `bytes` is assigned only on success. Binary mode leaves the line ends as they are on disk, which
// the copy made by Write depends on.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return false;
    bytes = out.str();
    return true;
}

// Calls `visit` in list order until it returns false, so visitors that want the whole list must
// return true.
template <class Visit>
void ForEachAttribute(const Lists<Attribute>& list, Visit&& visit) {
    for (ListIterators<Attribute> it(list); !it.AtEnd(); it.Next())
        if (!visit(*it.Current()))
            return;
}

}  // namespace

// ---- Attribute --------------------------------------------------------------------------

Attribute::Attribute(const char* name, const char* value)
    : m_name(name ? name : ""),
      m_value(value ? value : ""),
      m_hasName(name != nullptr),
      m_hasValue(value != nullptr) {}

bool Attribute::NameIs(const char* name) const {
    return m_hasName && SameName(m_name.c_str(), name);
}

void Attribute::GetValue(char* buffer, size_t size) const {
    // With size 3 and the value "abcdef", three characters are copied and the NUL goes to
    // buffer[3], which is why the buffer needs one byte more than `size`.
    size_t length = m_hasValue ? std::min(size, m_value.size()) : 0;
    if (length)
        std::memcpy(buffer, m_value.data(), length);
    buffer[length] = '\0';
}

void Attribute::SetValue(const char* value) {
    m_value = value ? value : "";
    m_hasValue = true;
}

// Two missing names compare as equal, which keeps this a valid strict weak ordering for the sort
// in WriteFile.
bool Attribute::operator<(const Attribute& other) const {
    if (!m_hasName || !other.m_hasName)
        return !m_hasName && other.m_hasName;
    return m_name < other.m_name;  // char_traits<char> compares bytes as unsigned
}

// ---- AttributeList ----------------------------------------------------------------------

void AttributeList::Add(const char* name, const char* value) {
    m_list.Append(Attribute(name, value));
}

void AttributeList::Set(const char* name, const char* value) {
    // Later pairs of the same name keep their values.
    if (Attribute* found = Find(name)) {
        found->SetValue(value);
        return;
    }
    Add(name, value);
}

bool AttributeList::AddIfAbsent(const Attribute& attribute) {
    if (Find(attribute.GetName()))
        return false;
    m_list.Append(attribute);
    return true;
}

const char* AttributeList::GetValuePointer(const char* name) const {
    const Attribute* found = Find(name);
    return found ? found->GetValuePointer() : nullptr;
}

const char* AttributeList::GetNthValue(const char* name, int32_t n) const {
    const char* value = nullptr;
    int32_t seen = 0;
    ForEachAttribute(m_list, [&](const Attribute& attribute) {
        // The short circuit counts matching names only. For a, b, A and n = 2, `seen` becomes 1 at
        // a, skips b and reaches 2 at A. Counting starts at 1, so n of 0 or less finds nothing.
        if (!attribute.NameIs(name) || ++seen != n)
            return true;
        value = attribute.GetValuePointer();
        return false;
    });
    return value;
}

int32_t AttributeList::CountName(const char* name) const {
    int32_t count = 0;
    ForEachAttribute(m_list, [&](const Attribute& attribute) {
        if (attribute.NameIs(name))
            ++count;
        return true;
    });
    return count;
}

// Walks from the head of the list, so the cost grows with the index.
Attribute* AttributeList::GetAt(int32_t index) {
    if (index < 0)
        return nullptr;
    ListIterators<Attribute> it(m_list);
    for (int32_t i = 0; i < index && !it.AtEnd(); ++i)
        it.Next();
    return it.AtEnd() ? nullptr : it.Current();
}

const Attribute* AttributeList::GetAt(int32_t index) const {
    // The cast lets both overloads share one body; it is sound because that body changes nothing.
    return const_cast<AttributeList*>(this)->GetAt(index);
}

const char* AttributeList::GetValueAt(int32_t index) const {
    const Attribute* attribute = GetAt(index);
    return attribute ? attribute->GetValuePointer() : nullptr;
}

Attribute* AttributeList::Find(const char* name) {
    for (ListIterators<Attribute> it(m_list); !it.AtEnd(); it.Next())
        if (it.Current()->NameIs(name))
            return it.Current();
    return nullptr;
}

const Attribute* AttributeList::Find(const char* name) const {
    return const_cast<AttributeList*>(this)->Find(name);
}

// A repeated name in `other` meets the pair that its first occurrence set or added, so the last
// value wins: x=1 and x=2 merged into an empty list leave just x=2. Pairs without a name match
// nothing and are appended.
void AttributeList::Merge(const AttributeList& other) {
    // Merging a list into itself would append nameless pairs to the very list being walked and
    // copy later duplicates' values into the first.
    if (&other == this)
        return;
    ForEachAttribute(other.m_list, [&](const Attribute& attribute) {
        if (Attribute* present = Find(attribute.GetName()))
            present->SetValue(attribute.GetValuePointer());
        else
            m_list.Append(attribute);
        return true;
    });
}

// ---- Stanza -----------------------------------------------------------------------------

Stanza::Stanza(const char* name, const AttributeList& list)
    : m_attributes(list), m_name(name ? name : "") {}

bool Stanza::HasKey(const char* name) const {
    return m_attributes.Contains(name);
}

void Stanza::GetValue(const char* name, char* buffer, size_t size) const {
    const Attribute* found = m_attributes.Find(name);
    if (!found) {
        buffer[0] = '\0';
        return;
    }
    found->GetValue(buffer, size);
}

const char* Stanza::GetNthValue(const char* name, int32_t n) const {
    return m_attributes.GetNthValue(name, n);
}

const char* Stanza::GetValuePointer(const char* name) const {
    return m_attributes.GetValuePointer(name);
}

int32_t Stanza::CountKey(const char* name) const {
    return m_attributes.CountName(name);
}

// Pointers obtained earlier from GetName or GetValuePointer must not be used after this.
void Stanza::Create(const char* name, const AttributeList& list) {
    m_name = name ? name : "";
    m_attributes = list;
}

// ---- ConfigFile -------------------------------------------------------------------------

ConfigFile::ConfigFile(const char* fileName, const char* directoryStanzaName)
    : m_fileName(fileName ? fileName : ""),
      m_directoryName(directoryStanzaName ? directoryStanzaName : "") {}

ConfigFile::~ConfigFile() {
    // Clear takes the lock, so it has to run before the lock is destroyed.
    Clear();
    m_lock.Destroy();
    m_lock.FreeBlock();
}

// The caller owns the result until it hands it to AddStanza.
Stanza* ConfigFile::CreateStanza(const char* name, const AttributeList& list) {
    return new Stanza(name, list);
}

// m_lastRead is set to the outcome of the coming step before that step runs, so an early return
// leaves the right reason behind for Write and WasMissingOrEmpty. Stanzas are appended without
// clearing the ones already held.
bool ConfigFile::Read() {
    m_lastRead = ReadOutcome::kMissing;
    const std::string native = ToNativePath(m_fileName);
    struct stat info;
    if (native.empty() || ::stat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        Log("CONFIG", "Could not find the configuration file %s", m_fileName.c_str());
        return false;
    }
    m_lastRead = ReadOutcome::kEmpty;
    if (info.st_size == 0)
        return false;
    std::string bytes;
    if (!ReadWholeFile(native, bytes)) {
        m_lastRead = ReadOutcome::kUnreadable;
        Log("CONFIG", "Could not open the configuration file %s", m_fileName.c_str());
        return false;
    }
    m_lastRead = ReadOutcome::kMalformed;
    // Must stay alive as long as `tokens`, which only views it.
    const std::string text = NormaliseLineEnds(bytes);
    size_t firstLine = text.find('\n');
    if (firstLine == std::string::npos)
        firstLine = text.size();
    // The name limit is at least 4095 characters, far above kMaxNameLength, so a name cut by the
    // tokenizer is one that is dropped here anyway.
    Tokenizer tokens(text, std::max(kTokenBufferSize, firstLine + 2));

    // Leaves m_lastRead at kMalformed, and the stanzas added so far in place.
    auto fail = [&](const char* format, int32_t token) {
        Log("CONFIG", format, token);
        return false;
    };
    while (true) {
        int32_t token = tokens.NextKeyToken();
        // Skips empty lines and comments between stanzas.
        while (token == kNewline)
            token = tokens.NextKeyToken();
        if (token == kEndOfFile)
            break;
        if (token != kStanzaName)
            return fail("Expected a stanza name(%d)", token);
        const std::string name = tokens.Length() < kMaxNameLength ? tokens.Text() : std::string();
        // A comment after the ']' also passes, since it is reported as a newline.
        if ((token = tokens.NextKeyToken()) != kNewline)
            return fail("Expected a newline(%d)", token);

        AttributeList list;
        token = tokens.NextKeyToken();
        // The key list ends at the first newline token. After a comment the outer loop expects a
        // stanza name, so a key that follows the comment fails the read.
        while (token != kNewline && token != kEndOfFile) {
            if (token != kKey)
                return fail("Expected a key(%d)", token);
            const std::string key =
                tokens.Length() < kMaxNameLength ? tokens.Text() : std::string();
            if ((token = tokens.NextKeyToken()) != kEquals)
                return fail("Expected an '='(%d)", token);
            if ((token = tokens.NextValueToken()) != kValue)
                return fail("Expected a value(%d)", token);
            // Add rather than Set: repeated keys are all kept, in file order, for GetNthValue and
            // CountKey.
            list.Add(key.c_str(), tokens.Text().c_str());
            token = tokens.NextKeyToken();
        }
        // Not registered: the directory stanza is taken as the file gives it.
        AddStanza(CreateStanza(name.c_str(), list), false);
    }
    // Comes from the stat made before the bytes were read, so a change to the file in between can
    // still show as a difference between GetModifiedTime and GetReadTime.
    m_modifiedTime = static_cast<int32_t>(info.st_mtime);
    m_lastRead = ReadOutcome::kRead;
    return true;
}

bool ConfigFile::Write(bool merge) {
    if (!merge)
        return WriteFile();
    // A plain ConfigFile, so its stanzas are made by the base CreateStanza even when this object
    // is of a subclass. This object itself does not take over what the disk holds.
    ConfigFile onDisk(m_fileName.c_str(), m_directoryName.c_str());
    if (onDisk.Read()) {
        // This object's values win over those on disk, while keys and stanzas found only on disk
        // survive.
        onDisk.Merge(*this);
        return onDisk.WriteFile();
    }
    // A file that exists but could not be read whole would lose whatever this object does not
    // hold: its text is kept beside it first, and when that is impossible nothing is written.
    if (onDisk.m_lastRead == ReadOutcome::kUnreadable)
        return false;
    // The copy holds the raw bytes, taken before any change to line ends. A missing or empty file
    // needs no copy and goes straight to WriteFile.
    if (onDisk.m_lastRead == ReadOutcome::kMalformed) {
        const std::string native = ToNativePath(m_fileName);
        std::string bytes;
        if (!ReadWholeFile(native, bytes) ||
            !corvane::WriteFileAtomically(native + ".damaged", bytes, 0600))
            return false;
    }
    return WriteFile();
}

bool ConfigFile::WriteFile() const {
    const std::string native = ToNativePath(m_fileName);
    if (native.empty())
        return false;
    std::string text;
    for (ListIterators<Stanza*> it(m_stanzas); !it.AtEnd(); it.Next()) {
        const Stanza* stanza = *it.Current();
        text += "[" + EscapeText(stanza->GetName()) + "]\r\n";
        // Sorting pointers leaves the stanza's own list in its order. They stay valid because the
        // list is not changed meanwhile.
        std::vector<const Attribute*> sorted;
        ForEachAttribute(stanza->GetAttributes().GetList(), [&](const Attribute& attribute) {
            sorted.push_back(&attribute);
            return true;
        });
        // Stable, so pairs with identically spelled names keep their order and GetNthValue gives
        // the same answers after the file is read again.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Attribute* a, const Attribute* b) { return *a < *b; });
        for (const Attribute* attribute : sorted)
            text += EscapeText(attribute->GetName()) + "=" +
                    EscapeText(attribute->GetValuePointer()) + "\r\n";
        // Read needs this empty line to end the key list; without it the next '[' would arrive
        // where a key is expected and the file would count as malformed.
        text += "\r\n";
    }
    // Replacing the file must not widen who may read it.
    unsigned mode = 0666;
    struct stat info;
    // An existing file passes its permission bits on to its replacement; 0666 applies when there
    // is none.
    if (::stat(native.c_str(), &info) == 0)
        mode = info.st_mode & 0777;
    return corvane::WriteFileAtomically(native, text, mode);
}

// When this object has no stanza of that name, the file is still written again with the stanzas it
// had.
bool ConfigFile::WriteStanza(const char* name) {
    ConfigFile onDisk(m_fileName.c_str(), m_directoryName.c_str());
    if (!onDisk.Read())
        return false;
    if (const Stanza* mine = FindStanza(name)) {
        if (Stanza* theirs = onDisk.FindStanza(name)) {
            // Replaces the whole list instead of merging it: keys of this stanza that exist only
            // on disk are gone afterwards.
            theirs->GetAttributes() = mine->GetAttributes();
        } else {
            onDisk.AddStanza(onDisk.CreateStanza(mine->GetName(), mine->GetAttributes()), false);
            // A stanza new to the file has to be listed in its directory for Merge and entry walks
            // to reach it. Every directory key of this object that the file lacks is copied, not
            // just the new one; keys already there keep their values.
            if (const Stanza* directory = DirectoryStanza()) {
                onDisk.EnsureDirectoryStanza();
                Stanza* theirDirectory = onDisk.DirectoryStanza();
                ForEachAttribute(directory->GetAttributes().GetList(),
                                 [&](const Attribute& attribute) {
                                     theirDirectory->GetAttributes().AddIfAbsent(attribute);
                                     return true;
                                 });
            }
        }
    }
    return onDisk.WriteFile();
}

bool ConfigFile::Merge(ConfigFile& other) {
    if (&other == this)
        return true;
    const Stanza* otherDirectory = other.DirectoryStanza();
    if (!otherDirectory)
        return true;
    // Comes first so that DirectoryStanza on the next line cannot return null.
    EnsureDirectoryStanza();
    DirectoryStanza()->GetAttributes().Merge(otherDirectory->GetAttributes());
    ForEachAttribute(otherDirectory->GetAttributes().GetList(), [&](const Attribute& entry) {
        const Stanza* theirs = other.FindStanza(entry.GetName());
        // A directory key without a stanza is logged and skipped; the key itself has already been
        // merged into this directory.
        if (!theirs) {
            Log("CONFIG", "There is no stanza for directory entry \"%s\"",
                entry.GetName() ? entry.GetName() : "");
            return true;
        }
        // New stanzas are copies made by this object's CreateStanza, so each file object goes on
        // owning, and deleting, its own.
        if (Stanza* mine = FindStanza(entry.GetName()))
            mine->GetAttributes().Merge(theirs->GetAttributes());
        else
            AddStanza(CreateStanza(theirs->GetName(), theirs->GetAttributes()), false);
        return true;
    });
    return true;
}

// Scans in list order; if two stanzas share a name, the later one is out of reach here.
Stanza* ConfigFile::FindStanza(const char* name) const {
    for (ListIterators<Stanza*> it(m_stanzas); !it.AtEnd(); it.Next())
        if (SameName((*it.Current())->GetName(), name))
            return *it.Current();
    return nullptr;
}

// A null stanza is ignored. The name is not checked against stanzas already held, so callers that
// want no duplicates use FindStanza first.
void ConfigFile::AddStanza(Stanza* stanza, bool registerIt) {
    if (!stanza)
        return;
    m_stanzas.Append(stanza);
    // The directory stanza is not listed in itself.
    if (!registerIt || SameName(stanza->GetName(), m_directoryName.c_str()))
        return;
    EnsureDirectoryStanza();
    AttributeList& directory = DirectoryStanza()->GetAttributes();
    if (!directory.Contains(stanza->GetName()))
        directory.Add(stanza->GetName(), "");
}

void ConfigFile::EnsureDirectoryStanza() {
    if (DirectoryStanza())
        return;
    // Passing false matters: registering would lead back into this method.
    AddStanza(CreateStanza(m_directoryName.c_str(), AttributeList()), false);
}

Stanza* ConfigFile::DirectoryStanza() const {
    return FindStanza(m_directoryName.c_str());
}

int32_t ConfigFile::GetEntryCount() const {
    const Stanza* directory = DirectoryStanza();
    return directory ? directory->GetAttributes().Count() : 0;
}

// On success `name` points into the directory stanza's storage, so it must not be used after that
// key is changed or the stanzas are cleared. On failure, including a negative index, `name` is
// left as it was.
bool ConfigFile::GetEntryName(int32_t index, const char*& name) const {
    const Stanza* directory = DirectoryStanza();
    const Attribute* entry = directory ? directory->GetAttributes().GetAt(index) : nullptr;
    if (!entry)
        return false;
    name = entry->GetName();
    return true;
}

Stanza* ConfigFile::GetEntryStanza(int32_t index) const {
    const char* name = nullptr;
    return GetEntryName(index, name) ? FindStanza(name) : nullptr;
}

// Restarts the walk. The cursor belongs to the object, so two walks at once would advance each
// other.
bool ConfigFile::GetFirstEntry(const char*& name) {
    MutexHolder hold(m_lock);
    m_entryCursor = 0;
    if (!GetEntryName(m_entryCursor, name))
        return false;
    ++m_entryCursor;
    return true;
}

bool ConfigFile::GetNextEntry(const char*& name) {
    MutexHolder hold(m_lock);
    // With two entries, GetFirstEntry gives the first, this gives the second, then returns false;
    // a further call begins again at the first.
    if (!GetEntryName(m_entryCursor, name)) {
        m_entryCursor = 0;
        return false;
    }
    ++m_entryCursor;
    return true;
}

int32_t ConfigFile::GetModifiedTime() const {
    const std::string native = ToNativePath(m_fileName);
    struct stat info;
    if (native.empty() || ::stat(native.c_str(), &info) != 0)
        return 0;
    return static_cast<int32_t>(info.st_mtime);
}

// Stanza pointers handed out earlier dangle after this. The read time, the last read's outcome and
// the entry cursor are not reset.
void ConfigFile::Clear() {
    MutexHolder hold(m_lock);
    // The list holds bare pointers, so the stanzas are deleted before it is emptied.
    for (ListIterators<Stanza*> it(m_stanzas); !it.AtEnd(); it.Next())
        delete *it.Current();
    m_stanzas.RemoveAll();
}

// ---- configuration directory ------------------------------------------------------------

bool GetConfigDirectory(char* buffer, uint32_t size, const char* version) {
    // Smaller sizes would make `size - 2` below wrap round to a huge unsigned length.
    if (!buffer || size < 2)
        return false;
    const std::string key = std::string("SOFTWARE\\Ostrander\\CorvaneEditor\\") +
                            (version ? version : kConfigVersionStudio) + "\\Configuration";
    auto fail = [&](const char* format, LONG code) {
        char text[1024];
        std::snprintf(text, sizeof text, format, key.c_str(), static_cast<int>(code));
        // The caller's buffer may be shorter than the message and then gets it cut, while the log
        // line takes the text from `text`.
        std::snprintf(buffer, size, "%s", text);
        Log("ERROR", "%s", text);
        return false;
    };

    HKEY handle = nullptr;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle);
    if (result != ERROR_SUCCESS)
        return fail("Could not open the registry key %s Error Code: %d", result);
    DWORD type = 0;
    // Keeps two bytes free for the added backslash and the NUL. With size 255 at most 253 bytes
    // are read; the backslash then lands at index 253 and the NUL at 254.
    DWORD length = size - 2;
    result =
        RegQueryValueExA(handle, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length);
    // Closed before the result is looked at, so the failure path releases the key too.
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS)
        return fail("Could not open the registry value %s\\Path Error Code: %d", result);
    buffer[length] = '\0';  // the stored data need not end in a NUL
    size_t used = std::strlen(buffer);
    // An empty value is a failure, as the result would otherwise be a lone backslash.
    if (used == 0)
        return fail("Could not find the registry value %s\\Path Error Code: %d", result);
    buffer[used] = '\\';
    buffer[used + 1] = '\0';
    // Runs after the backslash is added; a stored "D:/conf" ends up as "D:\conf\".
    for (char* c = buffer; *c; ++c)
        if (*c == '/')
            *c = '\\';
    return true;
}

// `path` changes only on success. The error text left in the local buffer is discarded, having
// been logged already. A null `fileName` gives the directory alone.
bool GetConfigFilePath(const char* fileName, std::string& path, const char* version) {
    char directory[255];
    if (!GetConfigDirectory(directory, sizeof directory, version))
        return false;
    path = std::string(directory) + (fileName ? fileName : "");
    return true;
}
