// The string function tags: lengths, case, cuts, search and replace, trimming, URL encoding,
// character filters and codes, a random number, a number test and the fixed-character tags.
// Lengths and positions count bytes.

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/builtin_tags.h"
#include "engine/encoders.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"

namespace {

// STR as the transforming tags read it: unquoted, unquoted once more, expanded for display.
bool ReadStr(CTagIterator* tags, TQueryThread* request, CText* out) {
    // The out text is emptied before the lookup, so nothing left over from an earlier use can be
    // taken for STR. Apart from ReplaceTagHandler, the callers here ignore the false result and go
    // on with what out holds.
    out->Clear();
    if (!tags->GetAttribute("STR", 1, out, true)) {
        return false;
    }
    // Unquoting has to come before the expansion: quotes that an expanded tag brings in are part
    // of its value and must not be stripped.
    out->Unquote();
    request->ExpandMetaTags(out, {.displayText = 1});
    return true;
}

// A count attribute: unquoted, expanded and read as a number (0 when absent or not a number).
int64_t ReadCount(CTagIterator* tags, TQueryThread* request, const char* name, int32_t position) {
    // An absent attribute and one that reads as 0 look the same to the callers. The cutting tags
    // turn both into an empty result, while ReplaceTagHandler takes both as "replace all".
    CText text;
    if (!ReadExpandedAttribute(tags, request, name, position, &text, false)) {
        return 0;
    }
    return ReadTextInteger(text);
}

// Keeps [start, start + count) of the text, cut at its end; a start or count the text cannot
// hold at all keeps it whole.
void KeepRange(CText* text, int64_t start, int64_t count) {
    const int64_t length = text->GetCharCount();
    // A start equal to the length passes this test and gives an empty text; one byte further
    // leaves the text whole. For "hello", start 5 yields nothing and start 6 yields "hello".
    if (start < 0 || start > length || count < 0) {
        return;
    }
    // The count is compared with the remaining length instead of testing start + count, which
    // could overflow for a huge count. With length 5, start 3 and count 10, 10 > 2 holds and the
    // end is 5.
    const int64_t end = count > length - start ? length : start + count;
    CText kept;
    // The range is copied into a second text first because the source bytes lie inside the text
    // that is about to be overwritten.
    kept.AssignBytes(text->GetString() + start, static_cast<uint32_t>(end - start));
    text->AssignText(kept);
}

// The server's random sequence: advanced atomically, so requests on several threads never draw
// from the same step and one thread sees the plain sequence.
uint32_t NextRandom(TQueryThread* request) {
    // Requests without a server context share one process-wide seed that starts at 0. The
    // atomic_ref needs the seed itself, hence the reference; while requests run, other code must
    // reach the same seed through an atomic_ref too.
    TServerContext* server = request->GetServerContext();
    static uint32_t fallbackSeed = 0;
    uint32_t& seed = server != nullptr ? server->randomSeed : fallbackSeed;
    std::atomic_ref<uint32_t> shared(seed);
    uint32_t current = shared.load();
    uint32_t next = 0;
    // When the exchange fails, current is reloaded with the value another thread stored, so next
    // must be worked out again inside the loop. The unsigned product wraps, which is well defined.
    do {
        next = current * 214013u + 2531011u;
    } while (!shared.compare_exchange_weak(current, next));
    // The result is 15 bits of the new state, 0 to 32767. From seed 0 the state becomes 2531011,
    // and 2531011 >> 16 is 38.
    return (next >> 16) & 32767u;
}

// One bound of @RANDOM: "%d" of the text, 0 for a minus sign, 2147483647 past the range.
int64_t ReadBound(const CText& text, int64_t fallback, bool* given) {
    // Empty text returns before given is touched, so one flag can serve both bounds: it ends up
    // true when at least one of them had text, even text that reads as 0.
    if (text.IsEmpty()) {
        return fallback;
    }
    *given = true;
    const char* p = text.GetString();
    if (*p == '-') {
        return 0;
    }
    const char* q = p;
    // The digits are skipped just to see what follows them. "10-20" stops at the minus and gives
    // 0, while "10" goes on to the normal conversion.
    while (*q >= '0' && *q <= '9') {
        ++q;
    }
    if (*q == '-') {
        return 0;
    }
    const int64_t value = ReadTextInteger(text);
    // Bounds stay within 0 and INT32_MAX, so the caller can subtract them without overflow and the
    // final value fits an unsigned long.
    return value < 0 || value > INT32_MAX ? INT32_MAX : value;
}

}  // namespace

bool LengthTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    // The output doubles as the work buffer: STR is read into it, then its byte count is taken
    // before the assignment overwrites the text with the number.
    ReadStr(tags, request, output);
    output->AssignUnsigned(output->GetCharCount());
    return true;
}

bool UpperTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    output->MakeUpper();
    return true;
}

bool LowerTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    output->MakeLower();
    return true;
}

bool LeftTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    const int64_t n = ReadCount(tags, request, "NUMCHARS", 2);
    // Zero is handled here and a negative count by KeepRange, which then leaves the text whole.
    // "hello" gives "hel" for 3, nothing for 0 and "hello" for -1 or 9.
    if (n == 0) {
        output->Clear();
    } else {
        KeepRange(output, 0, n);
    }
    return true;
}

bool RightTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    const int64_t n = ReadCount(tags, request, "NUMCHARS", 2);
    const int64_t length = output->GetCharCount();
    if (n == 0) {
        // A count above the length would make the start negative, so it is kept out and the whole
        // text stays, as it does for a negative count. For "hello" and 2 the start is 5 - 2 = 3,
        // which leaves "lo".
        output->Clear();
    } else if (n > 0 && n <= length) {
        KeepRange(output, length - n, n);
    }
    return true;
}

bool SubstringTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                         TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    const int64_t start = ReadCount(tags, request, "START", 2);
    const int64_t count = ReadCount(tags, request, "NUMCHARS", 3);
    // START counts from 1, so 0 names no position and gives an empty text. "hello" with START 2
    // and NUMCHARS 3 becomes KeepRange(1, 3), which is "ell"; a negative START fails KeepRange's
    // test and keeps everything.
    if (start == 0 || count == 0) {
        output->Clear();
    } else {
        KeepRange(output, start - 1, count);
    }
    return true;
}

bool ReplaceTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    if (!ReadStr(tags, request, output) || output->IsEmpty()) {
        output->Clear();
        return true;
    }
    CText find;
    CText replacement;
    ReadExpandedAttribute(tags, request, "FINDSTR", 2, &find, false);
    ReadExpandedAttribute(tags, request, "REPLACESTR", 3, &replacement, false);
    const int64_t position = ReadCount(tags, request, "POSITION", 4);
    // An empty FINDSTR matches nowhere: there is nothing to replace.
    if (find.IsEmpty() || position < 0) {
        return true;
    }
    // POSITION 0, or none, replaces all matches, and a positive one replaces that match alone. A
    // number past UINT32_MAX changes nothing; cast without the test it would wrap, and 4294967297
    // would hit the first match.
    if (position == 0) {
        output->ReplaceAll(find, replacement, false);
    } else if (position <= UINT32_MAX) {
        output->ReplaceNth(find, replacement, static_cast<uint32_t>(position), false);
    }
    return true;
}

bool LocateTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    CText text;
    ReadStr(tags, request, &text);
    CText find;
    ReadExpandedAttribute(tags, request, "FINDSTR", 2, &find, false);
    const int32_t found =
        find.IsEmpty() || text.IsEmpty() ? -1 : text.Find(find.GetString(), 0, true);
    // Find's result counts from 0, with -1 for no match, so adding 1 gives positions from 1 and 0
    // for "not found". An empty text or FINDSTR takes the same -1 and also ends as 0.
    output->AssignNumber(static_cast<long>(found) + 1);
    return true;
}

bool TrimTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    // The flag picks the end to trim: the right-trim handler passes true and the left-trim handler
    // false, so trimming both ends takes both calls.
    output->TrimSpaces(true);
    output->TrimSpaces(false);
    return true;
}

bool RTrimTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    output->TrimSpaces(true);
    return true;
}

bool LTrimTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    output->TrimSpaces(false);
    return true;
}

bool UrlEncodeTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                         TQueryThread* request) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    // The encoder is built on the output itself and no result is copied back, so the handler
    // relies on Encode changing that text in place.
    TEncodeDecode encoder(output);
    encoder.Encode(kEncodeUrlAlternate);
    return true;
}

namespace {

// Shared body of the two character filters, which differ in exclude alone: OmitTagHandler passes
// true and KeepTagHandler false. CHARS is read after STR into its own text, since STR already
// occupies the output.
bool FilterHandler(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                   bool exclude) {
    if (early) {
        return false;
    }
    ReadStr(tags, request, output);
    CText chars;
    ReadExpandedAttribute(tags, request, "CHARS", 2, &chars, true);
    output->FilterChars(TextOrEmpty(chars), exclude);
    return true;
}

}  // namespace

bool OmitTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    return FilterHandler(early, output, tags, request, true);
}

bool KeepTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    return FilterHandler(early, output, tags, request, false);
}

bool CharTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                    bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    CText code;
    ReadExpandedAttribute(tags, request, "CODE", 1, &code, false);
    const uint32_t value = code.IsEmpty() ? 0 : code.ToUInt();
    output->Clear();
    // Codes outside 1 to 255 give an empty output instead of being cut to a byte; 321 would
    // otherwise become 65, "A". HTML encoding is then turned off, so code 60 reaches the page as a
    // bare "<".
    if (value > 0 && value < 256) {
        output->AssignChar(static_cast<char>(value));
    }
    *htmlEncode = false;
    return true;
}

bool AsciiTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    CText text;
    ReadExpandedAttribute(tags, request, "CHAR", 1, &text, false);
    // The first byte alone is looked at. Without the cast to unsigned char, a byte such as 0xE9
    // would be negative where char is signed, instead of 233.
    output->AssignUnsigned(text.IsEmpty() ? 0 : static_cast<unsigned char>(text.GetString()[0]));
    return true;
}

bool IsNumTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    CText value;
    ReadExpandedAttribute(tags, request, "VALUE", 1, &value, false);
    output->AssignString(!value.IsEmpty() && request->IsCalcNumber(value) ? "1" : "0");
    return true;
}

bool RandomTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    CText lowText;
    CText highText;
    ReadExpandedAttribute(tags, request, "LOW", 0, &lowText, false);
    ReadExpandedAttribute(tags, request, "HIGH", 1, &highText, false);
    bool given = false;
    const int64_t low = ReadBound(lowText, 0, &given);
    const int64_t high = ReadBound(highText, 32767, &given);
    // The bounds may come in either order. LOW 10 and HIGH 5 give base 5 and range 5, the same as
    // LOW 5 and HIGH 10.
    const int64_t base = low < high ? low : high;
    int64_t range = low < high ? high - low : low - high;
    if (range == 0) {
        range = 32767;
    }
    // The draw comes before the test for equal bounds, so the sequence moves on by one step even
    // when the result doesn't depend on it.
    const uint32_t r = NextRandom(request);
    if (low == high && given) {
        output->AssignUnsigned(static_cast<unsigned long>(low));
        return true;
    }
    // The draw is scaled onto the range, and the added 0.5 turns the truncating cast into
    // rounding. With LOW 1 and HIGH 6, a draw of 0 gives 1.5, hence 1, and a draw of 32767 gives
    // 6.5, hence 6, so both bounds can come up.
    const double value = double(range) * r / 32767.0 + double(base) + 0.5;
    output->AssignUnsigned(static_cast<unsigned long>(value));
    return true;
}

bool SqTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool* sqlEncode,
                  TQueryThread*) {
    if (early) {
        return false;
    }
    // A quote left with SQL encoding on would be doubled after the handler returns, so the flag is
    // cleared to let the single character through.
    output->AssignChar('\'');
    *sqlEncode = false;
    return true;
}

bool DqTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    if (early) {
        return false;
    }
    output->AssignChar('"');
    return true;
}

bool BsTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    if (early) {
        return false;
    }
    output->AssignChar('\\');
    return true;
}

// The early flag is ignored, unlike in the other fixed-character handlers above: the output is
// constant, so the tag is replaced in whichever pass meets it first.
bool CrlfTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    output->AssignChar('\n');
    return true;
}

bool HtmlTagHandler(bool, CText* output, CTagIterator*, bool*, int32_t*, bool*, TQueryThread*) {
    output->AssignString("@HTML: status unknown.");
    return true;
}
