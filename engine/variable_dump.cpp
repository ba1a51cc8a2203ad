/*
 * Saves the users and variables of a store to a block file and loads them back. DumpVariables
 * collects the keys first, since their number precedes them in the stream, then WriteUser puts out
 * a user's fields and passes its variables to WriteVariable. LoadVariables checks the header and
 * drives VariableDumpReader through the same field order, with LoadVariable rebuilding the
 * variables. Both sides share that order and the length limits, so a change to one needs the same
 * change to the other. The reader's count of remaining bytes falls with each successful read and
 * bounds the next.
 */
#include "engine/variable_dump.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/variable.h"
#include "engine/variable_store.h"
#include "foundation/ascii_compare.h"
#include "foundation/cipher_block_file.h"

namespace {

bool WriteLineFeed(CipherBlockFile& file) {
    return file.WriteBytes("\n", 1);
}

bool WriteTextField(CipherBlockFile& file, const char* text) {
    return file.WriteBytes(text, std::strlen(text)) && WriteLineFeed(file);
}

bool WriteIntField(CipherBlockFile& file, int32_t value) {
    return file.WriteInt(value) && WriteLineFeed(file);
}

// A name the reader takes back: it could otherwise not read past it, and every user after it
// would be lost with it.
bool IsReadableText(const CText& text, uint32_t maxLength) {
    // The limit is the one LoadVariable passes to ReadText, so with kDumpNameMax a name of 40
    // characters is written and one of 41 is not.
    return text.GetCharCount() <= maxLength &&
           std::memchr(TextOrEmpty(text), '\n', text.GetCharCount()) == nullptr;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return std::strlen(text) >= length && AsciiCompareNoCaseN(text, prefix, length) == 0;
}

// Bytes of the block stream that `file` holds from its position on; false when that cannot be
// told (not a regular file).
bool StreamBytesLeft(FILE* file, bool enciphered, uint64_t& bytes) {
    struct stat status = {};
    const long position = std::ftell(file);
    // A position beyond the end is refused here because the unsigned subtraction below would wrap
    // to a huge byte count.
    if (position < 0 || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < position) {
        return false;
    }
    // A record takes recordSize bytes on disk but yields kBlockSize bytes of stream. The division
    // comes before the multiplication so that a partial record counts for nothing: two and a half
    // records left give two blocks.
    const uint64_t recordSize =
        enciphered ? CipherBlockFile::kEncipheredRecordSize : CipherBlockFile::kBlockSize;
    // A record cut short is refused by the block file itself when it is reached.
    bytes = (static_cast<uint64_t>(status.st_size) - static_cast<uint64_t>(position)) / recordSize *
            CipherBlockFile::kBlockSize;
    return true;
}

bool WriteVariable(CipherBlockFile& file, const Variable& variable) {
    const int32_t kind = variable.GetKind();
    const bool writable = (variable.GetFlags() & Variable::kHasReleaseCallback) == 0 &&
                          (kind == Variable::kKindScalar || kind == Variable::kKindArray) &&
                          IsReadableText(variable.Name(), kDumpNameMax);
    if (!writable) {
        // The kind stands alone, without name or value, and LoadVariable stops after reading it.
        // Writing the record still matters, as the variable count is already in the stream.
        return WriteIntField(file, kDumpKindSkipped);
    }
    return variable.Serialize(file);
}

bool WriteUser(VariableStore& store, CipherBlockFile& file, const CText& key, int64_t clock,
               time_t now) {
    const char* keyText = TextOrEmpty(key);
    // Preset to the current clock, so a user for whom the store sets no last access is saved as
    // used just now.
    int64_t lastAccess = clock;
    store.GetUserLastAccess(keyText, &lastAccess);
    // Store-clock units count as seconds here, as they always have in these files.
    const auto savedAccess = static_cast<uint32_t>(now + (lastAccess - clock));
    const uint32_t count = store.CountUserVariables(keyText);
    // LoadVariables reads key, time-out, last access and count in this order. A time-out above
    // INT32_MAX goes out as a negative number and gets its old value back from the cast on
    // loading.
    if (count > INT32_MAX || !WriteTextField(file, keyText) ||
        !WriteIntField(file, static_cast<int32_t>(store.GetUserTimeout(keyText))) ||
        !file.WriteUnsigned(savedAccess) || !WriteLineFeed(file) ||
        !WriteIntField(file, static_cast<int32_t>(count))) {
        return false;
    }
    // Store positions start at 1, so the last one equals the count.
    for (uint32_t index = 1; index <= count; ++index) {
        Variable* copy = nullptr;
        // The count is already written: a variable the store cannot hand out keeps its place.
        if (!store.GetVariableAt(index, keyText, &copy)) {
            if (!WriteIntField(file, kDumpKindSkipped)) {
                return false;
            }
            continue;
        }
        const std::unique_ptr<Variable> variable(copy);
        if (!WriteVariable(file, *variable)) {
            return false;
        }
    }
    return true;
}

// Reads one variable record of the user into the store. False for a damaged record.
bool LoadVariable(VariableStore& store, VariableDumpReader& reader, const CText& userKey,
                  int64_t lastAccess) {
    int32_t kind = 0;
    if (!reader.ReadInt(kind)) {
        return false;
    }
    if (kind == kDumpKindSkipped) {
        return true;
    }
    // An unknown kind ends the load: the size of its record cannot be told, so the next record
    // could not be found.
    if (kind != Variable::kKindScalar && kind != Variable::kKindArray) {
        return false;
    }
    CText name;
    if (!reader.ReadText(name, kDumpNameMax)) {
        return false;
    }
    std::unique_ptr<Variable> variable;
    if (kind == Variable::kKindScalar) {
        variable = std::make_unique<Scalar>(TextOrEmpty(name), TextOrEmpty(userKey), &store);
        if (!variable->Deserialize(reader)) {
            return false;
        }
    } else {
        int32_t rows = 0;
        int32_t columns = 0;
        // Negative dimensions have to fail before the casts below, where -1 would turn into
        // 4294967295 rows.
        if (!reader.ReadInt(rows) || !reader.ReadInt(columns) || rows < 0 || columns < 0) {
            return false;
        }
        // The array starts with no cells; its dimensions go to Deserialize, which gets the reader
        // too and can hold them against the bytes left.
        auto array = std::make_unique<Array>(TextOrEmpty(name), TextOrEmpty(userKey), &store, 0, 0);
        if (!array->Deserialize(reader, static_cast<uint32_t>(rows),
                                static_cast<uint32_t>(columns))) {
            return false;
        }
        variable = std::move(array);
    }
    // A name the store refuses (one with an index) is passed over, as the store would on any
    // assignment; the rest of the dump is still good.
    store.InsertVariable(*variable);
    // Set again after the insertion, so that the saved time stands whatever the insertion did to
    // it.
    store.SetUserLastAccess(TextOrEmpty(userKey), lastAccess);
    return true;
}

}  // namespace

bool VariableDumpReader::ReadField(char* destination, uint32_t maxLength) {
    // Looks ahead for the line feed before consuming anything, so an overlong field or one running
    // past the stream leaves the position and available_ as they were. The field "12" needs 3
    // bytes with its line feed and fails when 2 are left. `destination` must hold maxLength + 1
    // bytes.
    const int32_t distance = file_.FindByte('\n');
    if (distance < 0 || static_cast<uint32_t>(distance) > maxLength ||
        static_cast<uint64_t>(distance) + 1 > available_) {
        return false;
    }
    if (!file_.ReadToken(destination, '\n', maxLength)) {
        return false;
    }
    available_ -= static_cast<uint64_t>(distance) + 1;
    // A NUL inside the field would cut it short unseen.
    return std::strlen(destination) == static_cast<size_t>(distance);
}

bool VariableDumpReader::ReadText(CText& out, uint32_t maxLength) {
    // One byte more than the limit, for the terminator. `out` is assigned only after the whole
    // field has been read.
    std::string buffer(static_cast<size_t>(maxLength) + 1, '\0');
    if (!ReadField(buffer.data(), maxLength)) {
        return false;
    }
    out.AssignString(buffer.c_str());
    return true;
}

namespace {

constexpr uint32_t kNumberMaxLength = 12;

// An optional minus sign and 1 to 10 digits; the magnitude in `magnitude`.
bool ParseDecimalField(const char* text, bool& negative, uint64_t& magnitude) {
    negative = *text == '-';
    const char* digit = negative ? text + 1 : text;
    // Refuses an empty field and a lone minus sign.
    if (*digit == '\0') {
        return false;
    }
    magnitude = 0;
    for (; *digit != '\0'; ++digit) {
        // Testing the magnitude before it grows keeps it within 64 bits: it is at most 4294967295
        // here, so the next step gives at most 42949672959. Such a result can still be returned,
        // which is why both callers check their own range.
        if (*digit < '0' || *digit > '9' || magnitude > UINT32_MAX) {
            return false;
        }
        magnitude = magnitude * 10 + static_cast<uint64_t>(*digit - '0');
    }
    return true;
}

}  // namespace

bool VariableDumpReader::ReadInt(int32_t& value) {
    char field[kNumberMaxLength + 1];
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ReadField(field, kNumberMaxLength) || !ParseDecimalField(field, negative, magnitude)) {
        return false;
    }
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not. The
    // negation below runs in 64 bits because that magnitude does not fit an int32_t.
    const uint64_t limit = negative ? uint64_t{INT32_MAX} + 1 : uint64_t{INT32_MAX};
    if (magnitude > limit) {
        return false;
    }
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}

bool VariableDumpReader::ReadUnsigned(uint32_t& value) {
    char field[kNumberMaxLength + 1];
    bool negative = false;
    uint64_t magnitude = 0;
    // Magnitudes up to 4294967295 pass, with or without a sign; "-1" comes back as 4294967295.
    if (!ReadField(field, kNumberMaxLength) || !ParseDecimalField(field, negative, magnitude) ||
        magnitude > UINT32_MAX) {
        return false;
    }
    // As "%lu" reads it, a minus sign negates modulo 2^32.
    value = negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
    return true;
}

bool VariableDumpReader::ReadLength(uint32_t& length) {
    int32_t value = 0;
    // ReadInt has already taken the length field itself off available_, so the comparison is with
    // the bytes that follow it.
    if (!ReadInt(value) || value < 0 || static_cast<uint64_t>(value) > available_) {
        return false;
    }
    length = static_cast<uint32_t>(value);
    return true;
}

bool VariableDumpReader::ReadBytes(std::string& out, uint32_t length) {
    // Checked before the resize, so a damaged length cannot ask for more memory than the stream
    // has bytes.
    if (length > available_) {
        return false;
    }
    out.resize(length);
    if (!file_.ReadBytes(out.data(), length)) {
        return false;
    }
    available_ -= length;
    return true;
}

bool IsDumpedUserKey(const char* key) {
    if (key == nullptr || StartsWithNoCase(key, "__") || StartsWithNoCase(key, "ZZZ@")) {
        return false;
    }
    // A key of 128 bytes is still dumped, one of 129 is not. An empty key passes.
    return std::strlen(key) <= kDumpUserKeyMax && std::strchr(key, '\n') == nullptr;
}

bool DumpVariables(VariableStore& store, CipherBlockFile& file) {
    // Both clocks are read once, so that the idle times of all users are measured from the same
    // moment.
    const int64_t clock = VariableStore::Clock();
    const time_t now = std::time(nullptr);
    std::vector<CText> keys;
    CText key;
    for (uint32_t index = 1; store.GetUserKeyAt(index, &key); ++index) {
        if (IsDumpedUserKey(TextOrEmpty(key))) {
            keys.push_back(key);
        }
    }
    if (keys.size() > INT32_MAX || !WriteTextField(file, kVariableDumpHeader) ||
        !WriteIntField(file, static_cast<int32_t>(keys.size()))) {
        return false;
    }
    for (const CText& dumped : keys) {
        if (!WriteUser(store, file, dumped, clock, now)) {
            return false;
        }
    }
    // The last block may be only partly filled and would otherwise not reach the file.
    return file.FlushBlock();
}

bool LoadVariables(VariableStore& store, FILE* file, bool enciphered) {
    uint64_t available = 0;
    // Measured before the block file is set up, while the position of `file` is still the start of
    // the dump.
    if (file == nullptr || !StreamBytesLeft(file, enciphered, available)) {
        return false;
    }
    CipherBlockFile blocks(file, enciphered);
    VariableDumpReader reader(blocks, available);
    CText header;
    int32_t users = 0;
    if (!reader.ReadText(header, kDumpHeaderMax) ||
        std::strcmp(TextOrEmpty(header), kVariableDumpHeader) != 0 || !reader.ReadInt(users) ||
        users < 0) {
        return false;
    }
    const int64_t clock = VariableStore::Clock();
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    for (int32_t u = 0; u < users; ++u) {
        CText key;
        int32_t timeout = 0;
        uint32_t savedAccess = 0;
        int32_t count = 0;
        if (!reader.ReadText(key, kDumpUserKeyMax) || !reader.ReadInt(timeout) ||
            !reader.ReadUnsigned(savedAccess) || !reader.ReadInt(count) || count < 0) {
            return false;
        }
        const char* keyText = TextOrEmpty(key);
        // Asked before either setter runs, because setting a value may itself bring the user into
        // being.
        if (!store.HasUser(keyText)) {
            store.SetUserTimeout(keyText, static_cast<uint32_t>(timeout));
        }
        // The saved time is a 32-bit time_t; what counts is the idle time, in whole seconds.
        const int64_t lastAccess = clock + static_cast<int32_t>(savedAccess - now);
        // With clock 5000, now 1000000 and a saved access of 999700, the unsigned difference wraps
        // and the cast makes it -300, giving 4700. Wall-clock time that passed between dump and
        // load counts as idle time too. Users without variables get their access time here.
        store.SetUserLastAccess(keyText, lastAccess);
        for (int32_t v = 0; v < count; ++v) {
            if (!LoadVariable(store, reader, key, lastAccess)) {
                return false;
            }
        }
    }
    return true;
}
