// The date and time tags: the current date and time, day differences and offsets, seconds to and
// from dates, times and timestamps, Greenwich time, data-source literals, the date tests and
// @FORMAT. Dates read against the request's configured formats, else through the recognisers.
// Seconds are 64-bit, so dates past 2038 convert like any other.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/builtin_tags.h"
#include "engine/date_recognisers.h"
#include "engine/date_time.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "model/engine_seams.h"

namespace {

// The Julian day number of 1 January 1970. Subtracting it from a day number gives whole days since
// the Unix epoch, so 2440589 becomes 1, and adding it turns days since the epoch back into a day
// number.
constexpr int64_t kUnixEpochDay = 2440588;
constexpr int64_t kSecondsPerDay = 86400;

// Selects three things together in the helpers below: which configured format of the request
// applies, which validity flags a record must carry, and which call on the request or data source
// does the work. A new value needs a case in each switch and in the nested conditional of
// IsKindHandler.
enum class Kind { kDate, kTime, kTimestamp };

void GetFormat(TQueryThread* request, Kind kind, CText* out) {
    switch (kind) {
        case Kind::kDate:
            request->GetDateFormat(out);
            break;
        case Kind::kTime:
            request->GetTimeFormat(out);
            break;
        case Kind::kTimestamp:
            request->GetTimestampFormat(out);
            break;
    }
}

// Reads the text as a date, time or timestamp record: against the configured format when that
// takes the whole text, else through the recognisers with the parts the kind needs.
bool ReadRecord(TQueryThread* request, const CText& text, Kind kind, DateTimeRec* rec) {
    *rec = DateTimeRec{};
    CText format;
    GetFormat(request, kind, &format);
    // An empty format skips this attempt and leaves the work to the recognisers. The parse fills a
    // local tm and not the record, so a failed or partial parse leaves the record blank for them.
    if (!format.IsEmpty() && !text.IsEmpty()) {
        struct tm tm = {};
        const char* end = ParseDateTimeText(text.GetString(), format.GetString(), tm);
        // The format counts only when the parse stopped at the terminating zero. Text left over
        // sends the whole value to the recognisers instead of accepting its beginning.
        if (end != nullptr && *end == '\0') {
            // Once the format has taken the whole text its verdict is final: a tm that does not
            // convert is refused here, and the recognisers are not asked for a second opinion.
            if (TmToDateRec(*rec, tm) != 1) {
                return false;
            }
            // The flags are tested less strictly here than after the recognisers for one kind: a
            // date read by the configured format may also carry a time, while a time must come
            // without a date on both routes.
            switch (kind) {
                case Kind::kDate:
                    return rec->dateValid != 0;
                case Kind::kTime:
                    return rec->timeValid != 0 && rec->dateValid == 0;
                case Kind::kTimestamp:
                    return rec->dateValid != 0 && rec->timeValid != 0;
            }
        }
    }
    // The recognisers answer with an index from 0 to 3, or with 4, the value of
    // kDateRecognizerCount, when none accepts the text, so reaching the count means failure.
    if (text.IsEmpty() || RecognizeDateTime(text.GetString(), *rec) >= kDateRecognizerCount) {
        return false;
    }
    // A recogniser may accept more or less than was asked for, since it does not know the kind. A
    // full timestamp is therefore refused both as a date and as a time, and a bare date is refused
    // as a timestamp.
    switch (kind) {
        case Kind::kDate:
            return rec->dateValid != 0 && rec->timeValid == 0;
        case Kind::kTime:
            return rec->timeValid != 0 && rec->dateValid == 0;
        case Kind::kTimestamp:
            return rec->dateValid != 0 && rec->timeValid != 0;
    }
    return false;
}

// The day number of a date text; -1 when it is no date.
int64_t ReadDayNumber(TQueryThread* request, const CText& text) {
    DateTimeRec rec;
    if (!ReadRecord(request, text, Kind::kDate, &rec)) {
        return -1;
    }
    return DateRecToDayNumber(rec);
}

// Seconds since midnight, with any nanoseconds dropped: 12:34:56 gives 43200 + 2040 + 56 = 45296.
// The caller must have checked that the record holds a time.
int64_t SecondsOfTime(const DateTimeRec& rec) {
    return int64_t(rec.hour) * 3600 + int64_t(rec.minute) * 60 + rec.second;
}

// Writes the record with the configured format of the kind (an 80-byte result at most).
void WriteRecord(TQueryThread* request, const DateTimeRec& rec, Kind kind, CText* out,
                 CText* format) {
    // The format goes back to the caller, who hands it to FormatDateResult as the description of
    // how the output was written. It is set even when nothing can be written.
    GetFormat(request, kind, format);
    out->Clear();
    struct tm tm = {};
    // The output was cleared first, so an empty format or a record that does not convert to a tm
    // leaves an empty result and not an earlier value.
    if (format->IsEmpty() || DateRecToTm(tm, rec, true) == 0) {
        return;
    }
    char buffer[80];
    // strftime returns 0 when the text and its terminating zero do not fit, so up to 79 characters
    // come through and a longer result yields no bytes at all, not a shortened one. The length is
    // passed on, so the buffer is not read beyond what was written.
    const size_t n = strftime(buffer, sizeof buffer, format->GetString(), &tm);
    out->AssignBytes(buffer, static_cast<uint32_t>(n));
}

void AssignInt64(CText* out, int64_t value) {
    // The longest value, the smallest 64-bit integer, takes 20 characters with its sign, so 32
    // bytes hold any result with the terminating zero.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    out->AssignString(buffer);
}

// FORMAT (named), expanded; false when absent or empty.
bool ReadFormat(CTagIterator* tags, TQueryThread* request, CText* format) {
    return ReadExpandedAttribute(tags, request, "FORMAT", 0, format, true) && !format->IsEmpty();
}

// Applies FORMAT to a result already in the output, with a null input format because a plain
// number was not written by a date format. Without a FORMAT the output stays as it is.
void FormatNumberResult(CTagIterator* tags, TQueryThread* request, CText* output,
                        const char* tagName) {
    CText format;
    if (ReadFormat(tags, request, &format)) {
        ApplyFormatAttribute(nullptr, request, output, &format, tagName);
    }
}

// The date counterpart of FormatNumberResult. The output already holds text in inputFormat, so the
// two must match: pass the format that was really used to write it, as WriteRecord returns it.
void FormatDateResult(CTagIterator* tags, TQueryThread* request, CText* output,
                      const CText& inputFormat, const char* tagName) {
    CText format;
    if (ReadFormat(tags, request, &format)) {
        ApplyDateTimeFormat(&format, &inputFormat, request, output, tagName);
    }
}

bool CurrentHandler(bool early, CText* output, CTagIterator* tags, TQueryThread* request, Kind kind,
                    const char* tagName) {
    // The early pass ends before the output is touched or an attribute is read. The other handlers
    // that return false here follow the same order.
    if (early) {
        return false;
    }
    CText configured;
    GetFormat(request, kind, &configured);
    // The current moment is first written in the configured format alone. The tag's own FORMAT is
    // applied afterwards by FormatDateResult, which needs to know that configured format.
    const CText none;
    switch (kind) {
        case Kind::kDate:
            request->FormatNowDate(output, configured, none);
            break;
        case Kind::kTime:
            request->FormatNowTime(output, configured, none);
            break;
        case Kind::kTimestamp:
            request->FormatNowTimestamp(output, configured, none);
            break;
    }
    FormatDateResult(tags, request, output, configured, tagName);
    return true;
}

// A seconds value for the SECSTO... tags; false when the attribute is absent or empty.
bool ReadSeconds(CTagIterator* tags, TQueryThread* request, int64_t* seconds) {
    CText text;
    // On false the target is left untouched, so callers must test the result before using the
    // value. They also start it at 0.
    if (!ReadExpandedAttribute(tags, request, "SECS", 1, &text, false) || text.IsEmpty()) {
        return false;
    }
    *seconds = ReadTextInteger(text);
    return true;
}

// Floor division: negative seconds belong to the day before.
int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ division rounds towards zero, so the quotient is lowered by one when there is a
    // remainder and the signs differ. For -1 / 86400 the quotient is 0 with remainder -1, which
    // gives -1; -86400 / 86400 is exact and stays -1.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool DayToRecord(int64_t day, DateTimeRec* rec) {
    *rec = DateTimeRec{};
    // The range test must come before the cast, since a larger 64-bit day would otherwise be
    // narrowed to an unrelated 32-bit one. On failure the record is left blank.
    if (day < 1 || day > INT32_MAX) {
        return false;
    }
    return DayNumberToDateRec(static_cast<int32_t>(day), *rec) == 1;
}

// Builds a literal through the current data source. Unlike the other handlers it also does its
// work in the early pass and always returns true, so it reads the attributes raw and expands them
// itself with the early flag passed along.
bool LiteralHandler(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                    const char* valueName, Kind kind) {
    output->Clear();
    tags->GetAttribute(valueName, 1, output, true);
    CText inputFormat;
    tags->GetAttribute("INFORMAT", 2, &inputFormat, true);
    IDataSource* source = request->GetCurrentDataSource();
    // Without a data source the output keeps the attribute as it was read, neither expanded nor
    // unquoted.
    if (source == nullptr) {
        return true;
    }
    // Expansion comes before unquoting, so quotes are removed from the finished text and not from
    // the tag source. INFORMAT goes through the same two steps, and only then is it tested for
    // being empty, because a tag may expand to nothing.
    request->ExpandMetaTags(output, {.early = early});
    output->Unquote();
    request->ExpandMetaTags(&inputFormat, {.early = early});
    inputFormat.Unquote();
    if (inputFormat.IsEmpty()) {
        GetFormat(request, kind, &inputFormat);
    }
    switch (kind) {
        case Kind::kDate:
            source->FormatDateLiteral(output, &inputFormat);
            break;
        case Kind::kTime:
            source->FormatTimeLiteral(output, &inputFormat);
            break;
        case Kind::kTimestamp: {
            const int32_t percent = inputFormat.Find("%", 0, true);
            // Drops whatever stands before the first percent sign of the timestamp format: in "ts
            // '%Y" the sign is at index 4 of 6 characters, so the last 2, "%Y", are kept. Index 0
            // leaves nothing to drop, and a format without the sign stays whole.
            if (percent > 0) {
                inputFormat.KeepMid(static_cast<uint32_t>(percent),
                                    inputFormat.GetCharCount() - static_cast<uint32_t>(percent));
            }
            source->FormatTimestampLiteral(output, &inputFormat);
            break;
        }
    }
    return true;
}

// Answers 1 or 0 and reports no error. An absent or empty VALUE gives 0. The configured format is
// tried first and, if it takes the whole value, decides alone.
bool IsKindHandler(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                   Kind kind) {
    if (early) {
        return false;
    }
    CText value;
    ReadExpandedAttribute(tags, request, "VALUE", 1, &value, false);
    bool answer = false;
    if (!value.IsEmpty()) {
        CText format;
        GetFormat(request, kind, &format);
        struct tm tm = {};
        const char* end = format.IsEmpty()
                              ? nullptr
                              : ParseDateTimeText(value.GetString(), format.GetString(), tm);
        DateTimeRec rec = {};
        if (end != nullptr && *end == '\0') {
            const bool converted = TmToDateRec(rec, tm) == 1;
            // The same flag rules as for the configured format in ReadRecord: a date may come with
            // a time, a time must come without a date, and a timestamp needs both.
            answer = kind == Kind::kDate   ? converted && rec.dateValid != 0
                     : kind == Kind::kTime ? converted && rec.timeValid != 0 && rec.dateValid == 0
                                           : converted && rec.dateValid != 0 && rec.timeValid != 0;
        } else if (kind != Kind::kDate || format.Find("ddd", 0, true) >= 0 ||
                   format.Find("yyyy", 0, true) >= 0) {
            // Times and timestamps reach this second reading whenever the format did not take the
            // whole value, but dates only when their format contains "ddd" or "yyyy". With
            // %d.%m.%Y configured, a date in another notation therefore gives 0 here, although
            // ReadDayNumber may still read it through the recognisers.
            answer = ReadRecord(request, value, kind, &rec);
        }
    }
    output->AssignString(answer ? "1" : "0");
    return true;
}

}  // namespace

bool CurrentDateTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    return CurrentHandler(early, output, tags, request, Kind::kDate, "CURRENTDATE");
}

bool CurrentTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    return CurrentHandler(early, output, tags, request, Kind::kTime, "CURRENTTIME");
}

bool CurrentTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*,
                                bool*, TQueryThread* request) {
    return CurrentHandler(early, output, tags, request, Kind::kTimestamp, "CURRENTTIMESTAMP");
}

// Gives DATE1 minus DATE2 in days, negative when the first is earlier: 1 March 2024 and 28
// February 2024 give 2, as 29 February lies between. A missing or empty date gives an empty
// result, an unreadable one a message.
bool DateDiffTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                        TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText first;
    CText second;
    if (!ReadExpandedAttribute(tags, request, "DATE1", 1, &first, false) ||
        !ReadExpandedAttribute(tags, request, "DATE2", 2, &second, false) || first.IsEmpty() ||
        second.IsEmpty()) {
        return true;
    }
    const int64_t a = ReadDayNumber(request, first);
    // The error texts return before FormatNumberResult, so FORMAT is applied to a real difference
    // and not to a message. The other handlers keep this order too.
    if (a < 0) {
        output->AssignString("Invalid first date!");
        return true;
    }
    const int64_t b = ReadDayNumber(request, second);
    if (b < 0) {
        output->AssignString("Invalid second date!");
        return true;
    }
    AssignInt64(output, a - b);
    FormatNumberResult(tags, request, output, "DATEDIFF");
    return true;
}

bool DaysTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText date;
    CText days;
    if (!ReadExpandedAttribute(tags, request, "DATE", 1, &date, false) || date.IsEmpty()) {
        return true;
    }
    // The result is deliberately not tested: a missing DAYS does not end the tag as a missing DATE
    // does, and whatever text was read goes on to ReadTextInteger.
    ReadExpandedAttribute(tags, request, "DAYS", 2, &days, false);
    const int64_t day = ReadDayNumber(request, date);
    if (day < 0) {
        output->AssignString("Invalid date!");
        return true;
    }
    // The offset stays 64-bit so that its range can be tested before it is added to the day. The
    // test stands first in the condition, and short-circuit evaluation keeps an extreme offset
    // from overflowing the sum.
    const int64_t offset = ReadTextInteger(days);
    DateTimeRec rec;
    // Offsets past the calendar's range fail here rather than wrap round.
    if (offset > INT32_MAX || offset < INT32_MIN || !DayToRecord(day + offset, &rec)) {
        output->AssignString("Error!");
        return true;
    }
    CText format;
    WriteRecord(request, rec, Kind::kDate, output, &format);
    FormatDateResult(tags, request, output, format, "DAYS");
    return true;
}

bool DateToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText date;
    if (!ReadExpandedAttribute(tags, request, "DATE", 1, &date, false) || date.IsEmpty()) {
        return true;
    }
    const int64_t day = ReadDayNumber(request, date);
    if (day <= 0) {
        output->AssignString("Invalid date!");
        return true;
    }
    // Counts to midnight of the date with no time zone adjustment: 2 January 1970 is day 2440589
    // and gives 86400, and 31 December 1969 gives -86400.
    AssignInt64(output, (day - kUnixEpochDay) * kSecondsPerDay);
    FormatNumberResult(tags, request, output, "DATETOSECS");
    return true;
}

bool TimeToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText time;
    if (!ReadExpandedAttribute(tags, request, "TIME", 1, &time, false) || time.IsEmpty()) {
        return true;
    }
    DateTimeRec rec;
    // SecondsOfTime runs only after ReadRecord has succeeded, so it works on a record that holds a
    // time.
    if (!ReadRecord(request, time, Kind::kTime, &rec) || SecondsOfTime(rec) < 0) {
        output->AssignString("Invalid time!");
        return true;
    }
    AssignInt64(output, SecondsOfTime(rec));
    FormatNumberResult(tags, request, output, "TIMETOSECS");
    return true;
}

bool TsToSecsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                        TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText stamp;
    if (!ReadExpandedAttribute(tags, request, "TS", 1, &stamp, false) || stamp.IsEmpty()) {
        return true;
    }
    DateTimeRec rec;
    // Starting at -1 lets one test below catch both a text that is no timestamp and a record
    // without a usable day number.
    int64_t day = -1;
    if (ReadRecord(request, stamp, Kind::kTimestamp, &rec)) {
        day = DateRecToDayNumber(rec);
    }
    if (day < 0) {
        output->AssignString("Invalid timestamp!");
        return true;
    }
    // The day part may be negative while the time part still counts forward from midnight:
    // 1969-12-31 23:59:59 gives -86400 + 86399 = -1. SecsToTsTagHandler reverses exactly this sum.
    AssignInt64(output, (day - kUnixEpochDay) * kSecondsPerDay + SecondsOfTime(rec));
    FormatNumberResult(tags, request, output, "TSTOSECS");
    return true;
}

bool SecsToDateTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    if (early) {
        return false;
    }
    int64_t seconds = 0;
    // The output needs no clearing beforehand, as both error paths assign it and WriteRecord
    // clears it. A missing SECS gives a message here, while the time and timestamp versions leave
    // the result empty.
    if (!ReadSeconds(tags, request, &seconds)) {
        output->AssignString("No parameter !");
        return true;
    }
    DateTimeRec rec;
    if (!DayToRecord(kUnixEpochDay + seconds / kSecondsPerDay, &rec)) {
        output->AssignString("Error!");
        return true;
    }
    CText format;
    WriteRecord(request, rec, Kind::kDate, output, &format);
    FormatDateResult(tags, request, output, format, "SECSTODATE");
    return true;
}

bool SecsToTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                          TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    int64_t seconds = 0;
    if (!ReadSeconds(tags, request, &seconds)) {
        return true;
    }
    // Only seconds within one day, 0 to 86399, name a time. Larger values are refused and not
    // reduced to a time of day.
    if (seconds < 0 || seconds >= kSecondsPerDay) {
        output->AssignString("Invalid parameter !");
        return true;
    }
    DateTimeRec rec = {};
    // Splits the seconds into clock parts: 45296 gives hour 12, remainder 2096 gives minute 34,
    // and 56 seconds are left. The range test above keeps the hour within 0 to 23.
    rec.hour = static_cast<int32_t>(seconds / 3600);
    rec.minute = static_cast<int32_t>(seconds % 3600 / 60);
    rec.second = static_cast<int32_t>(seconds % 60);
    rec.timeValid = 1;
    CText format;
    WriteRecord(request, rec, Kind::kTime, output, &format);
    FormatDateResult(tags, request, output, format, "SECSTOTIME");
    return true;
}

bool SecsToTsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                        TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    int64_t seconds = 0;
    if (!ReadSeconds(tags, request, &seconds)) {
        return true;
    }
    // Rounding down keeps the remainder below within 0 to 86399 for moments before 1970 too. For
    // -1 second the day is -1 and the remainder -1 + 86400 = 86399, which is 23:59:59 on 31
    // December 1969.
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    DateTimeRec rec;
    // This must come before the time fields are set, because DayToRecord resets the whole record.
    // Adding the epoch day cannot overflow, since the division has already made the number small.
    if (!DayToRecord(kUnixEpochDay + days, &rec)) {
        output->AssignString("Invalid parameter !");
        return true;
    }
    const int64_t rest = seconds - days * kSecondsPerDay;
    rec.hour = static_cast<int32_t>(rest / 3600);
    rec.minute = static_cast<int32_t>(rest % 3600 / 60);
    rec.second = static_cast<int32_t>(rest % 60);
    rec.nanosecond = 0;
    rec.timeValid = 1;
    CText format;
    WriteRecord(request, rec, Kind::kTimestamp, output, &format);
    FormatDateResult(tags, request, output, format, "SECSTOTS");
    return true;
}

bool ToGmtTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText stamp;
    if (!ReadExpandedAttribute(tags, request, "TS", 1, &stamp, false) || stamp.IsEmpty()) {
        return true;
    }
    DateTimeRec rec;
    struct tm local = {};
    struct tm gmt = {};
    // The order matters: the record must be read before it can become a local tm, and that tm is
    // what LocalTimeToGmt converts. A failure at any step gives the same message.
    if (!ReadRecord(request, stamp, Kind::kTimestamp, &rec) || DateRecToTm(local, rec, true) == 0 ||
        !LocalTimeToGmt(&gmt, &local)) {
        output->AssignString("Invalid timestamp!");
        return true;
    }
    CText format;
    request->GetTimestampFormat(&format);
    if (!format.IsEmpty()) {
        char buffer[80];
        // Written straight from the converted tm, without a record in between. As in WriteRecord,
        // a result too long for the buffer yields no bytes.
        const size_t n = strftime(buffer, sizeof buffer, format.GetString(), &gmt);
        output->AssignBytes(buffer, static_cast<uint32_t>(n));
    }
    FormatNumberResult(tags, request, output, "TOGMT");
    return true;
}

bool DsDateTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    return LiteralHandler(early, output, tags, request, "DATE", Kind::kDate);
}

bool DsTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    return LiteralHandler(early, output, tags, request, "TIME", Kind::kTime);
}

bool DsTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    return LiteralHandler(early, output, tags, request, "TS", Kind::kTimestamp);
}

bool IsDateTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    return IsKindHandler(early, output, tags, request, Kind::kDate);
}

bool IsTimeTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    return IsKindHandler(early, output, tags, request, Kind::kTime);
}

bool IsTimestampTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                           TQueryThread* request) {
    return IsKindHandler(early, output, tags, request, Kind::kTimestamp);
}

bool FormatTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    // STR is read straight into the output, so when FORMAT is absent the value stands as the
    // result unchanged.
    if (!ReadExpandedAttribute(tags, request, "STR", 1, output, true)) {
        return true;
    }
    CText format;
    if (!ReadExpandedAttribute(tags, request, "FORMAT", 0, &format, false)) {
        return true;
    }
    CText inputFormat;
    const bool hasInput = ReadExpandedAttribute(tags, request, "INFORMAT", 0, &inputFormat, false);
    // A null pointer tells an absent INFORMAT apart from one that is present, even if its text is
    // empty.
    ApplyFormatAttribute(hasInput ? &inputFormat : nullptr, request, output, &format, "FORMAT");
    return true;
}
