#pragma once
// UTF-8 (and UTF-16) to and from the studio's code page, Windows-1252, for the boundaries where
// texts leave the program in those forms (database drivers that speak them), and the one UTF-8
// decoder, which the XML reader shares.
//
// Every Windows-1252 byte has a code point (base/windows1252.h), so the way out is
// lossless. The way in is not: a character without a Windows-1252 byte, and a sequence that is
// not UTF-8, become one '?' each, and the caller is told how many there were, so that no change
// goes unreported.
//
// Header-only, so that the shared library xmltree uses it without linking foundation.
// Thread-safe (pure functions).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/windows1252.h"

// What DecodeUtf8 answers for bytes that are not UTF-8.
inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;

// The code point of the UTF-8 sequence at the start of `bytes` (length > 0), and in `taken` how
// many bytes it used. Not UTF-8 (a stray or missing continuation byte, a sequence cut off at the
// end, an overlong form, a surrogate, beyond U+10FFFF) answers kInvalidUtf8, with `taken` the
// lead byte and the continuation bytes that were there, so that a reader goes on after them.
inline char32_t DecodeUtf8(const char* bytes, size_t length, size_t* taken) {
    const uint8_t lead = static_cast<uint8_t>(bytes[0]);
    *taken = 1;
    if (lead < 0x80) {
        return lead;
    }
    size_t extra = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        codePoint = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        codePoint = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        codePoint = lead & 0x07;
        least = 0x10000;
    } else {
        return kInvalidUtf8;
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (k >= length) {
            return kInvalidUtf8;
        }
        const uint8_t next = static_cast<uint8_t>(bytes[k]);
        if ((next & 0xC0) != 0x80) {
            return kInvalidUtf8;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
        ++*taken;
    }
    const bool valid = codePoint >= least && codePoint <= 0x10FFFF &&
                       !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    return valid ? codePoint : kInvalidUtf8;
}

// Appends the UTF-8 form of Windows-1252 bytes.
inline void AppendUtf8OfWindows1252(std::string& out, const char* bytes, size_t length) {
    out.reserve(out.size() + length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        const char16_t unit = Windows1252ToUnicode(byte);
        if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

namespace utf8_windows1252_detail {

// The bytes of the characters beyond ASCII, by their first bytes: every two-byte one has a lead
// byte from C2 to CB (U+0080-U+02FF), every three-byte one starts E2 80 to E2 84
// (U+2000-U+213F). The two-byte table is by lead and second byte whole, so that one comparison
// of the pair takes it; 0 where the bytes are no such character or the code page has none,
// since none of them stands for byte 0.
inline constexpr uint32_t kTwoByteFirstPair = 0xC200;
inline constexpr uint32_t kThreeByteFirstPair = 0xE280;

struct Windows1252Tables {
    uint8_t twoBytes[0xCC00 - kTwoByteFirstPair] = {};
    uint8_t threeBytes[(0xE285 - kThreeByteFirstPair) * 64] = {};
};

constexpr Windows1252Tables MakeWindows1252Tables() {
    Windows1252Tables tables;
    for (char32_t codePoint = 0x80; codePoint < 0x300; ++codePoint) {
        const int32_t byte = UnicodeToWindows1252(codePoint);
        const uint32_t pair = ((0xC0 | (codePoint >> 6)) << 8) | 0x80 | (codePoint & 0x3F);
        tables.twoBytes[pair - kTwoByteFirstPair] = static_cast<uint8_t>(byte < 0 ? 0 : byte);
    }
    for (char32_t codePoint = 0x2000; codePoint < 0x2140; ++codePoint) {
        const int32_t byte = UnicodeToWindows1252(codePoint);
        tables.threeBytes[codePoint - 0x2000] = static_cast<uint8_t>(byte < 0 ? 0 : byte);
    }
    return tables;
}

inline constexpr Windows1252Tables kWindows1252Tables = MakeWindows1252Tables();

// How many bytes from the start of `in` are ASCII, sixteen at a time while they last.
inline size_t AsciiPrefix(const uint8_t* in, size_t length) {
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    size_t i = 0;
    for (; length - i >= 16; i += 16) {
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, in + i, 8);
        std::memcpy(&second, in + i + 8, 8);
        if (((first | second) & kHighBits) != 0) {
            break;
        }
    }
    for (; length - i >= 8; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & kHighBits) != 0) {
            break;
        }
    }
    while (i < length && in[i] < 0x80) {
        ++i;
    }
    return i;
}

// The byte of the character at `in` (before `end`) that the tables did not give, or -1 (no byte
// in the code page, or not UTF-8); `taken` is how many bytes it used.
[[gnu::noinline]] inline int32_t SlowWindows1252Byte(const uint8_t* in, const uint8_t* end,
                                                     size_t* taken) {
    const char32_t codePoint =
        DecodeUtf8(reinterpret_cast<const char*>(in), static_cast<size_t>(end - in), taken);
    return codePoint != kInvalidUtf8 ? UnicodeToWindows1252(codePoint) : -1;
}

#if defined(__x86_64__)

// For each mask of eight lanes, the lanes that are set, in order (a shuffle that packs them),
// and how many there are.
struct PackTable {
    uint8_t lanes[256][8] = {};
    uint8_t counts[256] = {};
};

constexpr PackTable MakePackTable() {
    PackTable table;
    for (int mask = 0; mask < 256; ++mask) {
        int count = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if ((mask >> lane) & 1) {
                table.lanes[mask][count++] = static_cast<uint8_t>(lane);
            }
        }
        table.counts[mask] = static_cast<uint8_t>(count);
    }
    return table;
}

inline constexpr PackTable kPackTable = MakePackTable();

// The one character with a byte in a row E2 xx of the three-byte table other than E2 80 (€ in
// E2 82, ™ in E2 84): its third byte, and its byte.
struct RowCharacter {
    uint8_t third = 0;
    uint8_t byte = 0;
};

constexpr RowCharacter OnlyCharacterOfRow(uint32_t second) {
    RowCharacter found;
    int count = 0;
    for (uint32_t third = 0; third < 64; ++third) {
        const uint8_t byte = kWindows1252Tables.threeBytes[((second - 0x80) << 6) | third];
        if (byte != 0) {
            found = {static_cast<uint8_t>(0x80 | third), byte};
            ++count;
        }
    }
    return count == 1 ? found : RowCharacter{};
}

inline constexpr RowCharacter kRowE282 = OnlyCharacterOfRow(0x82);
inline constexpr RowCharacter kRowE284 = OnlyCharacterOfRow(0x84);
constexpr bool FirstQuarterOfRowE280IsEmpty() {
    for (int third = 0; third < 16; ++third) {
        if (kWindows1252Tables.threeBytes[third] != 0) {
            return false;
        }
    }
    return true;
}

static_assert(kRowE282.byte != 0 && kRowE284.byte != 0 &&
                  OnlyCharacterOfRow(0x81).third == 0 && OnlyCharacterOfRow(0x83).third == 0 &&
                  FirstQuarterOfRowE280IsEmpty(),
              "the rows E2 80-84 are not as the blocks expect");

// The byte of `character` in the lanes whose next two bytes are `second` and its third byte,
// 0 elsewhere.
[[gnu::target("avx2")]] inline __m256i RowCharacterLanes(__m256i next, __m256i next2,
                                                         uint8_t second,
                                                         RowCharacter character) {
    const __m256i is = _mm256_and_si256(
        _mm256_cmpeq_epi8(next, _mm256_set1_epi8(static_cast<char>(second))),
        _mm256_cmpeq_epi8(next2, _mm256_set1_epi8(static_cast<char>(character.third))));
    return _mm256_and_si256(is, _mm256_set1_epi8(static_cast<char>(character.byte)));
}

// Converts 32 bytes at a time while each block holds only ASCII, C2 A0-BF, C3 xx and the code
// page's E2 characters, well formed: every lane is classified at once, each character's byte
// computed in the lane of its first byte (from that byte and the next two, which may lie in the
// next block: the blocks go 32 bytes at a time whatever they hold, so that no block waits on
// the one before), and the first lanes packed together. Stops at the first block it cannot
// take, or with fewer than 34 bytes left; `in` is left at the first character not written, `at`
// after the last byte written. Writes behind what it has read (a character takes at least its
// first byte of the block it starts in), and at most 32 bytes past `at`, which the caller's
// room allows while 34 bytes remain to read.
[[gnu::target("avx2")]] inline void WriteWindows1252Blocks(const uint8_t*& inOut,
                                                           const uint8_t* end, char*& atOut) {
    // Kept in registers: stores through `at` could otherwise be taken to change them.
    const uint8_t* in = inOut;
    char* at = atOut;
    const __m256i belowContinuation = _mm256_set1_epi8(-64);  // 0xC0: signed, 80-BF are below
    const __m256i none = _mm256_setzero_si256();
    // The row E2 80 of the three-byte table by quarters of sixteen, each in both halves (a
    // shuffle looks up within its half), as the differences of each quarter with the one before:
    // a lane's look-ups in its quarter and those before it then give its entry (see below). The
    // first quarter is empty. (Written out here and below: a lambda would not take this
    // function's target.)
    const __m128i* const row = reinterpret_cast<const __m128i*>(kWindows1252Tables.threeBytes);
    const __m256i quarter1 = _mm256_broadcastsi128_si256(_mm_loadu_si128(row + 1));
    const __m256i quarter2 = _mm256_broadcastsi128_si256(_mm_loadu_si128(row + 2));
    const __m256i quarter3 = _mm256_broadcastsi128_si256(_mm_loadu_si128(row + 3));
    const __m256i steps[3] = {quarter1, _mm256_xor_si256(quarter1, quarter2),
                              _mm256_xor_si256(quarter2, quarter3)};
    // The leads of the block before, whose continuation bytes may open this one.
    __m256i leadBefore = none;
    __m256i e2Before = none;
    unsigned carried = 0;
    for (; end - in >= 34; in += 32) {
        const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        if (_mm256_movemask_epi8(cur) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), cur);
            at += 32;
            leadBefore = none;
            e2Before = none;
            carried = 0;
            continue;
        }
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 1));
        const __m256i next2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2));
        const __m256i ascii = _mm256_cmpgt_epi8(cur, _mm256_set1_epi8(-1));
        const __m256i continuation = _mm256_cmpgt_epi8(belowContinuation, cur);
        const __m256i c2 = _mm256_cmpeq_epi8(cur, _mm256_set1_epi8(static_cast<char>(0xC2)));
        const __m256i c3 = _mm256_cmpeq_epi8(cur, _mm256_set1_epi8(static_cast<char>(0xC3)));
        const __m256i e2 = _mm256_cmpeq_epi8(cur, _mm256_set1_epi8(static_cast<char>(0xE2)));
        const __m256i lead = _mm256_or_si256(_mm256_or_si256(c2, c3), e2);
        // A lead without its continuation bytes, a continuation byte no lead claims (one after
        // C2, C3 or E2, two after E2), a byte of another kind, C2 80-9F.
        __m256i bad = _mm256_or_si256(
            _mm256_andnot_si256(_mm256_cmpgt_epi8(belowContinuation, next), lead),
            _mm256_andnot_si256(_mm256_cmpgt_epi8(belowContinuation, next2), e2));
        // Each lane's lead one and two lanes back, across the halves and from the block before.
        const __m256i claimed = _mm256_or_si256(
            _mm256_alignr_epi8(lead, _mm256_permute2x128_si256(leadBefore, lead, 0x21), 15),
            _mm256_alignr_epi8(e2, _mm256_permute2x128_si256(e2Before, e2, 0x21), 14));
        bad = _mm256_or_si256(bad, _mm256_andnot_si256(claimed, continuation));
        bad = _mm256_or_si256(
            bad, _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_or_si256(ascii, continuation), lead),
                                   none));
        bad = _mm256_or_si256(
            bad, _mm256_andnot_si256(_mm256_cmpgt_epi8(next, _mm256_set1_epi8(-97)), c2));
        __m256i out = _mm256_or_si256(_mm256_and_si256(ascii, cur), _mm256_and_si256(c2, next));
        out = _mm256_or_si256(
            out, _mm256_and_si256(c3, _mm256_add_epi8(next, _mm256_set1_epi8(0x40))));
        const unsigned threes = static_cast<unsigned>(_mm256_movemask_epi8(e2));
        if (threes != 0) {
            // E2 80 xx by the table's row: each step looks up the third byte less its
            // quarter's first, which is negative (a shuffle then gives 0) for the quarters
            // before, so that the steps up to a lane's quarter cancel but for its own entry.
            // E2 82 and E2 84 by their one character each.
            const __m256i row80 = _mm256_xor_si256(
                _mm256_xor_si256(
                    _mm256_shuffle_epi8(steps[0],
                                        _mm256_sub_epi8(next2, _mm256_set1_epi8(
                                                                   static_cast<char>(0x90)))),
                    _mm256_shuffle_epi8(steps[1],
                                        _mm256_sub_epi8(next2, _mm256_set1_epi8(
                                                                   static_cast<char>(0xA0))))),
                _mm256_shuffle_epi8(
                    steps[2], _mm256_sub_epi8(next2, _mm256_set1_epi8(static_cast<char>(0xB0)))));
            const __m256i e282 = RowCharacterLanes(next, next2, 0x82, kRowE282);
            const __m256i e284 = RowCharacterLanes(next, next2, 0x84, kRowE284);
            __m256i threeByte = _mm256_and_si256(
                _mm256_cmpeq_epi8(next, _mm256_set1_epi8(static_cast<char>(0x80))), row80);
            threeByte = _mm256_and_si256(
                e2, _mm256_or_si256(threeByte, _mm256_or_si256(e282, e284)));
            bad = _mm256_or_si256(bad,
                                  _mm256_and_si256(e2, _mm256_cmpeq_epi8(threeByte, none)));
            out = _mm256_or_si256(out, threeByte);
        }
        if (_mm256_movemask_epi8(bad) != 0) {
            break;
        }
        // The first lanes of each eight packed to the front of the eight (the shuffle works
        // within each half), then the four runs stored one after another.
        const unsigned starts = ~static_cast<unsigned>(_mm256_movemask_epi8(continuation));
        const unsigned eight0 = starts & 0xFF;
        const unsigned eight1 = (starts >> 8) & 0xFF;
        const unsigned eight2 = (starts >> 16) & 0xFF;
        const unsigned eight3 = starts >> 24;
        uint64_t lanes0;
        uint64_t lanes1;
        uint64_t lanes2;
        uint64_t lanes3;
        std::memcpy(&lanes0, kPackTable.lanes[eight0], 8);
        std::memcpy(&lanes1, kPackTable.lanes[eight1], 8);
        std::memcpy(&lanes2, kPackTable.lanes[eight2], 8);
        std::memcpy(&lanes3, kPackTable.lanes[eight3], 8);
        constexpr uint64_t kSecondEight = 0x0808080808080808u;
        const __m256i packed = _mm256_shuffle_epi8(
            out, _mm256_set_epi64x(static_cast<int64_t>(lanes3 + kSecondEight),
                                   static_cast<int64_t>(lanes2),
                                   static_cast<int64_t>(lanes1 + kSecondEight),
                                   static_cast<int64_t>(lanes0)));
        const __m128i first = _mm256_castsi256_si128(packed);
        const __m128i second = _mm256_extracti128_si256(packed, 1);
        const unsigned count0 = kPackTable.counts[eight0];
        const unsigned count01 = count0 + kPackTable.counts[eight1];
        const unsigned count012 = count01 + kPackTable.counts[eight2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), first);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + count0), _mm_srli_si128(first, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + count01), second);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + count012), _mm_srli_si128(second, 8));
        at += count012 + kPackTable.counts[eight3];
        leadBefore = lead;
        e2Before = e2;
        // The bytes of the next block that a character of this one takes.
        const unsigned leads = static_cast<unsigned>(_mm256_movemask_epi8(lead));
        carried = (leads >> 31) + (threes >> 31) + ((threes >> 30) & 1);
    }
    inOut = in + carried;
    atOut = at;
}

#endif

}  // namespace utf8_windows1252_detail

// Writes UTF-8 text as Windows-1252 bytes at `out`, which has room for `length` bytes and may be
// `bytes` itself: no character takes more bytes than it had, so the writing never overtakes the
// reading. Answers how many bytes it wrote, and adds to `standIns` how many characters became '?'
// (no byte in the code page, or not UTF-8: a stray or missing continuation byte, an overlong
// form, a surrogate). A sequence cut off at the end of the text counts as one.
inline size_t WriteWindows1252OfUtf8(char* out, const char* bytes, size_t length,
                                     size_t* standIns) {
    using utf8_windows1252_detail::kThreeByteFirstPair;
    using utf8_windows1252_detail::kTwoByteFirstPair;
    using utf8_windows1252_detail::kWindows1252Tables;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* const end = in + length;
    // Leading ASCII stays where it lies when the text is converted in place.
    const size_t prefix = utf8_windows1252_detail::AsciiPrefix(in, length);
    if (out != bytes) {
        std::memcpy(out, bytes, prefix);
    }
    in += prefix;
    char* at = out + prefix;
    size_t unknown = 0;
    // Up to here every character's first three bytes can be read without a look at the end; the
    // last two bytes are left to the decoder.
    const uint8_t* const quickEnd = end - std::min<size_t>(length, 2);
#if defined(__x86_64__)
    // Where the blocks are next tried: after a block they could not take, the characters of its
    // 32 bytes go one at a time.
    const bool blocks = __builtin_cpu_supports("avx2");
    const uint8_t* blocksFrom = in;
#endif
    while (in < quickEnd) {
#if defined(__x86_64__)
        if (blocks && in >= blocksFrom) {
            utf8_windows1252_detail::WriteWindows1252Blocks(in, end, at);
            blocksFrom = in + 32;
            if (in >= quickEnd) {
                break;
            }
        }
#endif
        // The row A0-FF and most of 80-9F are two-byte characters: one comparison and a look-up.
        const uint32_t pair = (uint32_t{in[0]} << 8) | in[1];
        if (pair - kTwoByteFirstPair < sizeof kWindows1252Tables.twoBytes) {
            const uint8_t byte = kWindows1252Tables.twoBytes[pair - kTwoByteFirstPair];
            if (byte != 0) {
                *at++ = static_cast<char>(byte);
                in += 2;
                continue;
            }
        } else if (in[0] < 0x80) {
            *at++ = static_cast<char>(in[0]);
            ++in;
            // ASCII comes in runs: eight bytes at a time while it lasts.
            while (end - in >= 8) {
                uint64_t word;
                std::memcpy(&word, in, 8);
                if ((word & 0x8080808080808080u) != 0) {
                    break;
                }
                std::memcpy(at, &word, 8);
                at += 8;
                in += 8;
            }
            continue;
        } else if (pair - kThreeByteFirstPair < 0xE285 - kThreeByteFirstPair) {
            const uint32_t third = in[2] ^ 0x80u;  // below 0x40 for a continuation byte
            const uint8_t byte =
                third < 0x40
                    ? kWindows1252Tables.threeBytes[((pair - kThreeByteFirstPair) << 6) | third]
                    : 0;
            if (byte != 0) {
                *at++ = static_cast<char>(byte);
                in += 3;
                continue;
            }
        }
        // No byte in the code page, or not UTF-8.
        size_t taken = 1;
        const int32_t byte = utf8_windows1252_detail::SlowWindows1252Byte(in, end, &taken);
        in += taken;
        unknown += byte < 0 ? 1 : 0;
        *at++ = byte < 0 ? '?' : static_cast<char>(byte);
    }
    while (in < end) {
        size_t taken = 1;
        const int32_t byte =
            *in < 0x80 ? *in : utf8_windows1252_detail::SlowWindows1252Byte(in, end, &taken);
        in += taken;
        unknown += byte < 0 ? 1 : 0;
        *at++ = byte < 0 ? '?' : static_cast<char>(byte);
    }
    *standIns += unknown;
    return static_cast<size_t>(at - out);
}

// Appends UTF-8 text as Windows-1252 bytes; answers how many characters became '?' (see
// WriteWindows1252OfUtf8).
inline size_t AppendWindows1252OfUtf8(std::string& out, const char* bytes, size_t length) {
    const size_t had = out.size();
    out.resize(had + length);
    size_t standIns = 0;
    out.resize(had + WriteWindows1252OfUtf8(out.data() + had, bytes, length, &standIns));
    return standIns;
}

// Appends UTF-16 text as Windows-1252 bytes; answers how many characters became '?' (no byte in
// the code page, or a surrogate without its partner). A pair is one character.
inline size_t AppendWindows1252OfUtf16(std::string& out, const char16_t* units, size_t length) {
    out.reserve(out.size() + length);
    size_t standIns = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const bool pair = unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
                              units[i + 1] <= 0xDFFF;
            i += pair ? 1 : 0;
            out += '?';
            ++standIns;
            continue;
        }
        const int32_t byte = UnicodeToWindows1252(unit);
        if (byte < 0) {
            out += '?';
            ++standIns;
            continue;
        }
        out += static_cast<char>(byte);
    }
    return standIns;
}
