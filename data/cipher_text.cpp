/*
 * Rewrites a text in place by a table of cipher methods, each row pairing an encoder with a
 * decoder. EncodeWith and DecodeWith check the index, pick the row's step and hand it to Dispatch,
 * which applies the step's argument rule and then calls its operation. An operation that can
 * refuse its argument does so before it changes a byte, so a refused call leaves the text as it
 * was. FindCipherMethod turns a name into the index these calls take, while the stored-credential
 * functions go straight to the BitRoll row.
 */
#include "data/cipher_text.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/hex_digits.h"
#include "foundation/byte_rotation.h"
#include "foundation/md5.h"

namespace {

constexpr uint32_t kArgumentOptional = 1;
constexpr uint32_t kArgumentForbidden = 2;
constexpr uint32_t kArgumentRequired = 3;

constexpr int kAlphabet = 26;

using CipherOperation = int32_t (*)(CText& text, const char* argument);

// One direction of a method. Dispatch passes defaultArgument when the caller gives none, even for
// a forbidden argument, which is how Rot13 gets its 13.
struct CipherMethodStep {
    uint32_t argumentKind;
    const char* defaultArgument;
    CipherOperation operation;
};

struct CipherMethod {
    const char* name;
    CipherMethodStep encoder;
    CipherMethodStep decoder;
};

// The rotation is the one every scrambled stored byte of the system uses, so logins written by
// any earlier version, and by any part of this one, read back.
void RollBytes(CText& text, bool back) {
    if (back)
        RotateBytesBack(text.GetString(), text.GetCharCount());
    else
        RotateBytesForward(text.GetString(), text.GetCharCount());
}

int32_t RollForward(CText& text, const char*) {
    RollBytes(text, false);
    return kCipherDone;
}

int32_t RollBack(CText& text, const char*) {
    RollBytes(text, true);
    return kCipherDone;
}

// shift is 0 to 26; only the ASCII letters move.
char ShiftLetter(char c, int shift) {
    char first;
    if (c >= 'a' && c <= 'z')
        first = 'a';
    else if (c >= 'A' && c <= 'Z')
        first = 'A';
    else
        return c;
    // Wraps within the alphabet: 'y' is 24, and with shift 3 it gives 27 % 26 = 1, so 'b'. A shift
    // of 26 returns the same letter.
    return char(first + (c - first + shift) % kAlphabet);
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A decimal integer that blanks may follow, taken modulo 26 into 0 to 25; false for anything
// else, a number too large for the conversion included.
bool ParseShift(const char* argument, int& shift) {
    if (argument == nullptr)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look too large.
    errno = 0;
    const long long value = std::strtoll(argument, &end, 10);
    // end stays at the argument when no digits were found, as in "abc".
    if (end == argument || errno == ERANGE)
        return false;
    while (*end == ' ')
        ++end;
    if (*end != '\0')
        return false;
    shift = int(value % kAlphabet);
    // The remainder takes the sign of the value: -29 % 26 is -3, which becomes 23, the same shift
    // forward.
    if (shift < 0)
        shift += kAlphabet;
    return true;
}

void ShiftLetters(CText& text, int shift) {
    char* bytes = text.GetString();
    const uint32_t count = text.GetCharCount();
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = ShiftLetter(bytes[i], shift);
}

int32_t CaesarForward(CText& text, const char* argument) {
    int shift = 0;
    if (!ParseShift(argument, shift))
        return kCipherBadArgument;
    ShiftLetters(text, shift);
    return kCipherDone;
}

int32_t CaesarBack(CText& text, const char* argument) {
    int shift = 0;
    if (!ParseShift(argument, shift))
        return kCipherBadArgument;
    // Going back by 3 is going forward by 23: 'b' is 1, and 1 + 23 = 24 gives 'y'. A shift of 0
    // becomes 26, which ShiftLetter takes as no move.
    ShiftLetters(text, kAlphabet - shift);
    return kCipherDone;
}

// The pad must not be empty, since the wrap below would then find no letter to use; Dispatch
// ensures this by refusing an empty argument for OneTimePad.
int32_t ApplyPad(CText& text, const char* pad, bool back) {
    const char* letter = pad;
    // The whole pad is checked first, so a bad character late in it cannot leave the text half
    // shifted.
    for (; *letter != '\0'; ++letter) {
        if (!IsAsciiLetter(*letter))
            return kCipherBadArgument;
    }
    char* bytes = text.GetString();
    const uint32_t count = text.GetCharCount();
    const char* next = pad;
    for (uint32_t i = 0; i < count; ++i) {
        if (*next == '\0')
            next = pad;
        // Setting bit 0x20 makes the letter lower-case, so 'C' and 'c' both give place 3.
        const int place = (*next | 0x20) - 'a' + 1;
        bytes[i] = ShiftLetter(bytes[i], back ? kAlphabet - place : place);
        // Moves on even when the byte was not a letter: pad "ab" turns "x-y" into "y-z", the '-'
        // using up the 'b'.
        ++next;
    }
    return kCipherDone;
}

int32_t PadForward(CText& text, const char* pad) {
    return ApplyPad(text, pad, false);
}

int32_t PadBack(CText& text, const char* pad) {
    return ApplyPad(text, pad, true);
}

int32_t Digest(CText& text, const char*) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, text.PointerAt(0), text.GetCharCount());
    MD5Final(&context);
    // The digits are gathered apart from the text, with no NUL, and replace it only once the
    // digest is finished.
    char digits[2 * sizeof context.digest];
    for (size_t i = 0; i < sizeof context.digest; ++i) {
        // High half first: the byte 0xa7 becomes 'a' then '7'.
        digits[2 * i] = kLowerHexDigits[context.digest[i] >> 4];
        digits[2 * i + 1] = kLowerHexDigits[context.digest[i] & 15];
    }
    return text.AssignBytes(digits, sizeof digits) ? kCipherDone : kCipherFailed;
}

// Constants of the system: a text encoded with the default shift reads back only with the same
// default.
constexpr const char* kDefaultCaesarShift = "3";
// Kept as text because it goes through ParseShift like a caller's argument. Rot13 uses
// CaesarForward for decoding too, as 13 + 13 = 26 restores each letter.
constexpr const char* kHalfAlphabet = "13";

// Sorted by name, ASCII case ignored: FindCipherMethod stops at the first name past the one
// sought.
constexpr std::array<CipherMethod, kCipherMethodCount> kCipherMethods = {{
    {"BitRoll",
     {kArgumentForbidden, nullptr, RollForward},
     {kArgumentForbidden, nullptr, RollBack}},
    {"Caesar",
     {kArgumentOptional, kDefaultCaesarShift, CaesarForward},
     {kArgumentOptional, kDefaultCaesarShift, CaesarBack}},
    {"MD5", {kArgumentOptional, nullptr, Digest}, {kArgumentOptional, nullptr, Digest}},
    {"OneTimePad", {kArgumentRequired, nullptr, PadForward}, {kArgumentRequired, nullptr, PadBack}},
    {"Rot13",
     {kArgumentForbidden, kHalfAlphabet, CaesarForward},
     {kArgumentForbidden, kHalfAlphabet, CaesarForward}},
}};

int32_t Dispatch(const CipherMethodStep& step, CText& text, const char* argument) {
    // An empty argument counts as none, so it selects the default for Caesar and is accepted by
    // BitRoll and Rot13.
    const bool given = argument != nullptr && *argument != '\0';
    switch (step.argumentKind) {
        case kArgumentOptional:
            return step.operation(text, given ? argument : step.defaultArgument);
        case kArgumentForbidden:
            return given ? kCipherBadArgument : step.operation(text, step.defaultArgument);
        case kArgumentRequired:
            return given ? step.operation(text, argument) : kCipherBadArgument;
        default:
            return kCipherNoSuchMethod;
    }
}

// Must hold before the index is cast to size_t, where a negative value would become a huge one.
bool IsMethod(int32_t method) {
    return method >= 0 && method < kCipherMethodCount;
}

}  // namespace

CCipherText::~CCipherText() = default;

int32_t CCipherText::EncodeWith(int32_t method, const char* argument) {
    if (!IsMethod(method))
        return kCipherNoSuchMethod;
    return Dispatch(kCipherMethods[size_t(method)].encoder, *this, argument);
}

int32_t CCipherText::DecodeWith(int32_t method, const char* argument) {
    if (!IsMethod(method))
        return kCipherNoSuchMethod;
    return Dispatch(kCipherMethods[size_t(method)].decoder, *this, argument);
}

int32_t FindCipherMethod(const char* name) {
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < kCipherMethods.size(); ++i) {
        const int order = AsciiCompareNoCase(kCipherMethods[i].name, name);
        if (order == 0)
            return int32_t(i);
        // The table name already sorts after the one sought: for "Foo" the search passes BitRoll
        // and Caesar and stops at MD5. A row added out of order could therefore be missed.
        if (order > 0)
            return -1;
    }
    return -1;
}

// Takes any CText, not just a CCipherText, and needs no index check because the row is a constant.
// The null argument is required in effect, as BitRoll refuses a given one.
int32_t EncodeStoredCredential(CText& text) {
    return Dispatch(kCipherMethods[kCipherBitRoll].encoder, text, nullptr);
}

int32_t DecodeStoredCredential(CText& text) {
    return Dispatch(kCipherMethods[kCipherBitRoll].decoder, text, nullptr);
}
