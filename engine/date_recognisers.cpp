/*
 * Turns a text into a DateTimeRec by trying four recognisers in table order: ISO forms, SQL forms,
 * numeric dates with separators, and dates with month names. RecognizeDateTime returns the index
 * of the first that accepts the text. The regular expressions are compiled once per process, on
 * first use, and shared by later calls. A recogniser reads its fields by sub-match number, so
 * parentheses in a pattern and the numbers in the code must change together. Names are looked up
 * in DateNameTable, where the words of one date must come from the same row.
 */
#include "engine/date_recognisers.h"

#include <boost/cregex.hpp>

#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>

// clang-format off
const char* const DateNameTable[kDateNameRows][kDateNamesPerRow] = {
    // 0
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
     "January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December",
     "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun",
     "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
     "AM", "PM"},
    // 1
    {"Jan", "Feb", "Mar", "Apr", "Maj", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez",
     "Januar", "Februar", "Marts", "April", "Maj", "Juni", "Juli", "August", "September",
     "Oktober", "November", "Dezember",
     "Man", "Tir", "Ons", "Tor", "Fre", "L\xf8r", "S\xf8n",
     "Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "L\xf8rdag", "S\xf8ndag",
     "AM", "PM"},
    // 2
    {"Jan", "Feb", "M\xe4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez",
     "Januar", "Februar", "M\xe4rz", "April", "Mai", "Juni", "Juli", "August", "September",
     "Oktober", "November", "Dezember",
     "Mo", "Di", "Mi", "Do", "Fr", "Sa", "So",
     "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag",
     "AM", "PM"},
    // 3
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
     "January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December",
     "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun",
     "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
     "AM", "PM"},
    // 4
    {"Eno", "Fbro", "Mzo", "Ab", "May", "Jun", "Jul", "Agto", "Sbre", "Obre", "Nbre", "Dbre",
     "Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
     "Octubre", "Noviembre", "Diciembre",
     "lun", "mar", "mi\xe9", "jue", "vie", "s\xe1" "b", "dom",
     "lunes", "martes", "mi\xe9rcoles", "jueves", "viernes", "s\xe1" "bado", "domingo",
     "AM", "PM"},
    // 5
    {"tammi", "helmi", "maalis", "huhti", "touko", "kes\xe4", "hein\xe4", "elo", "syys", "loka",
     "marras", "joulu",
     "tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kes\xe4kuu", "hein\xe4kuu",
     "elokuu", "syyskuu", "lokakuu", "marraskuu", "joulukuu",
     "ma", "ti", "ke", "to", "pe", "la", "su",
     "maanantai", "tiistai", "keskiviikko", "torstai", "perjantai", "lauantai", "sunnuntai",
     "AM", "PM"},
    // 6
    {"jan", "f\xe9v", "mars", "avr", "mai", "juin", "juil", "ao\xfbt", "sep", "oct", "nov",
     "d\xe9" "c",
     "janvier", "f\xe9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xfbt", "septembre",
     "octobre", "novembre", "d\xe9" "cembre",
     "lun", "mar", "mer", "jeu", "ven", "sam", "dim",
     "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche",
     "AM", "PM"},
    // 7
    {"Jan", "Feb", "Mar", "Apr", "Ma\xed", "J\xfan", "J\xfal", "\xc1g\xfa", "Sep", "Okt",
     "N\xf3v", "Des",
     "Jan\xfa" "ar", "Febr\xfa" "ar", "Mars", "Apr\xedl", "Ma\xed", "J\xfan\xed", "J\xfal\xed",
     "\xc1g\xfast", "September", "Okt\xf3" "ber", "N\xf3vember", "Desember",
     "M\xe1n", "\xderi", "Mi\xf0", "Fim", "F\xf6s", "Lau", "Sun",
     "M\xe1nudagur", "\xderi\xf0judagur", "Mi\xf0vikudagur", "Fimmtudagur", "F\xf6studagur",
     "Laugardagur", "Sunnudagur",
     "AM", "PM"},
    // 8
    {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic",
     "gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto",
     "settembre", "ottobre", "novembre", "dicembre",
     "lun", "mar", "mer", "gio", "ven", "sab", "dom",
     "luned\xec", "marted\xec", "mercoled\xec", "gioved\xec", "venerd\xec", "sabato", "domenica",
     "AM", "PM"},
    // 9
    {"Jan", "Feb", "Mrt", "Apr", "Mei", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dec",
     "Januari", "Februari", "Maart", "April", "Mei", "Juni", "Juli", "Augustus", "September",
     "Oktober", "November", "December",
     "Ma", "Di", "Wo", "Do", "Vr", "Za", "Zo",
     "Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag",
     "AM", "PM"},
    // 10
    {"jan", "feb", "mar", "apr", "mai", "jun", "jul", "aug", "sept", "okt", "nov", "des",
     "januar", "februar", "mars", "april", "mai", "juni", "juli", "august", "september",
     "oktober", "november", "desember",
     "ma", "ti", "on", "to", "fr", "l\xf8", "s\xf8",
     "mandag", "tirsdag", "onsdag", "torsdag", "fredag", "l\xf8rdag", "s\xf8ndag",
     "AM", "PM"},
    // 11: the weekdays run from Sunday here, yet a name's column still gives its weekday.
    {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez",
     "janeiro", "fevereiro", "mar\xe7o", "abril", "maio", "junho", "julho", "agosto",
     "setembro", "outubro", "novembro", "dezembro",
     "dom", "seg", "ter", "qua", "qui", "sex", "s\xe1" "b",
     "domingo", "segunda-feira", "ter\xe7" "ai-feira", "quarta-feira", "quinta-feira",
     "sexta-feira", "s\xe1" "bado",
     "AM", "PM"},
    // 12
    {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec",
     "januari", "februari", "mars", "april", "maj", "juni", "juli", "augusti", "september",
     "oktober", "november", "december",
     "m\xe5n", "tis", "ons", "tor", "fre", "l\xf6r", "s\xf6n",
     "m\xe5ndag", "tisdag", "onsdag", "torsdag", "fredag", "l\xf6rdag", "s\xf6ndag",
     "FM", "EM"},
};

// Word classes of the free-text date: ASCII letters and every byte from 0x80 up.
#define DATE_LETTER "[a-zA-Z\x80-\xff]"
// A word starts and ends with a letter and may have hyphens inside, so "segunda-feira" is one
// word. Each use adds two sub-matches, which the numbers in kFreeTextLayouts count.
#define DATE_WORD DATE_LETTER "+(([-a-zA-Z\x80-\xff]*)" DATE_LETTER "+)?"
// At least one space is required, at most two, with an optional comma or dot before them; a comma
// alone does not separate. This too adds two sub-matches.
#define DATE_SEP "(([,.])?  ?)"

// Position matters: the sets below take entries 0 to 3, 4 to 5, 6, and 7 to 8. Inserting a pattern
// shifts the start of each later set.
const char* const DateRecognizerPatterns[kDateRecognizerPatternCount] = {
    "^([[:digit:]]{4})-?([[:digit:]]{2})-?([[:digit:]]{2})$",
    "^([[:digit:]]{4})-?W([[:digit:]]{2})-?([[:digit:]])$",
    "^([[:digit:]]{4})-?([[:digit:]]{3})$",
    "^([[:digit:]]{2}):?([[:digit:]]{2}):?([[:digit:]]{2})([.,][[:digit:]]{1,9})?$",
    "^([[:digit:]]{4})-([[:digit:]]{2})-([[:digit:]]{2})$",
    "^([[:digit:]]{2}):([[:digit:]]{2}):([[:digit:]]{2})(\\.[[:digit:]]{1,9})?$",
    "^((([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4}))|"
    "(([[:digit:]]{1,2})(:|\\.)([[:digit:]]{2})(:|\\.)([[:digit:]]{2})(( ?)(AM|PM|am|pm))?)|"
    "((([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4})(//|/|-|\\.)([[:digit:]]{1,4}))"
    "[[:space:]]"
    "(([[:digit:]]{1,2})(:|\\.)([[:digit:]]{2})(:|\\.)([[:digit:]]{2})(( ?)(AM|PM|am|pm))?)))$",
    "(^|[[:space:]])(([[:digit:]]{1,2})(:|\\.)([[:digit:]]{2})(:|\\.)([[:digit:]]{2})"
    "(( ?)([[:alpha:]]{2,}))?)($|[[:space:]])",
    "^([[:space:]]*)(((" DATE_WORD ")" DATE_SEP ")?(" DATE_WORD ")" DATE_SEP
    "([[:digit:]]{1,2})" DATE_SEP "([[:digit:]]{3,4}))|"
    "(((" DATE_WORD ")" DATE_SEP ")?([[:digit:]]{1,2})" DATE_SEP "(" DATE_WORD ")" DATE_SEP
    "([[:digit:]]{3,4}))|"
    "(([[:digit:]]{3,4})(" DATE_SEP "|(-))(" DATE_WORD ")(" DATE_SEP "|(-))([[:digit:]]{1,2}))"
    "([[:space:]]*)$",
};

#undef DATE_SEP
#undef DATE_WORD
#undef DATE_LETTER
// clang-format on

namespace {

using boost::regex_tA;
using boost::regmatch_t;

// The compiled patterns of one recogniser, indexes into DateRecognizerPatterns.
struct PatternSet {
    int32_t first;
    // Must not exceed the four slots of compiled.
    int32_t count;
    regex_tA compiled[4];
    // True only while the first count entries of compiled are usable. It is tested before matching
    // and before freeing.
    bool ready;
};

PatternSet gIso = {0, 4, {}, false};
PatternSet gSql = {4, 2, {}, false};
PatternSet gNumeric = {6, 1, {}, false};
PatternSet gFreeText = {7, 2, {}, false};

// Compiles a set completely or not at all. If entry 2 fails, the loop frees entries 1 and 0 but
// not the failed one, and ready stays false, so StartMatch turns texts away for this set only.
int32_t CompileSet(PatternSet& set) {
    for (int32_t i = 0; i < set.count; ++i) {
        if (boost::regcompA(&set.compiled[i], DateRecognizerPatterns[set.first + i],
                            boost::REG_EXTENDED) != 0) {
            while (--i >= 0) {
                boost::regfreeA(&set.compiled[i]);
            }
            return 0;
        }
    }
    set.ready = true;
    return 1;
}

// The ready test makes this harmless for a set that never compiled or was already freed.
void FreeSet(PatternSet& set) {
    if (!set.ready) {
        return;
    }
    set.ready = false;
    for (int32_t i = 0; i < set.count; ++i) {
        boost::regfreeA(&set.compiled[i]);
    }
}

// These wrappers take no arguments so that RecognizerTable can hold them as plain function
// pointers, each bound to its own set.
int32_t CompileIso() {
    return CompileSet(gIso);
}
int32_t CompileSql() {
    return CompileSet(gSql);
}
int32_t CompileNumeric() {
    return CompileSet(gNumeric);
}
int32_t CompileFreeText() {
    return CompileSet(gFreeText);
}
void FreeIso() {
    FreeSet(gIso);
}
void FreeSql() {
    FreeSet(gSql);
}
void FreeNumeric() {
    FreeSet(gNumeric);
}
void FreeFreeText() {
    FreeSet(gFreeText);
}

// Frees the patterns when the process ends.
struct PatternRelease {
    ~PatternRelease() {
        for (const auto& recognizer : RecognizerTable) {
            recognizer.release();
        }
    }
};

// Concurrent first callers wait here until the compilation is over. A set that fails is not tried
// again, because the lambda still returns normally; its ready flag is the only record of the
// failure. The release object is created inside, so nothing is freed at exit unless compilation
// was attempted.
void EnsureCompiled() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& recognizer : RecognizerTable) {
            recognizer.compile();
        }
        static PatternRelease release;
    });
}

// count includes slot 0, the whole match, so a pattern with three groups needs four slots. The set
// must be ready.
bool Matches(const PatternSet& set, int32_t index, const char* text, size_t count,
             regmatch_t* matches) {
    return boost::regexecA(&set.compiled[index], text, count, matches, 0) == 0;
}

// A group that took no part in the match has the offset -1.
bool Found(const regmatch_t& m) {
    return m.rm_so >= 0;
}

// A missing group reads as 0. The group must hold digits only, since DigitsToNumber does not
// check.
int32_t Group(const char* text, const regmatch_t& m) {
    return Found(m) ? DigitsToNumber(text + m.rm_so, text + m.rm_eo) : 0;
}

int32_t Length(const regmatch_t& m) {
    return Found(m) ? int32_t(m.rm_eo - m.rm_so) : 0;
}

// Nanoseconds of a fraction written as a separator and 1 to 9 digits.
int32_t FractionNanoseconds(const char* text, const regmatch_t& m) {
    if (!Found(m)) {
        return 0;
    }
    // The separator is not a digit, hence the minus one. For ".5" there is 1 digit and the value
    // 5, and eight multiplications by ten give 500000000. Nine digits are left as they are and
    // still fit in 32 bits.
    const int32_t digits = Length(m) - 1;
    int32_t value = DigitsToNumber(text + m.rm_so + 1, text + m.rm_eo);
    for (int32_t i = digits; i < 9; ++i) {
        value *= 10;
    }
    return value;
}

// Copies [begin, end) of at most `size` - 1 bytes into a NUL-terminated buffer.
void CopyPart(char* out, size_t size, const char* begin, const char* end) {
    size_t n = static_cast<size_t>(end - begin);
    // Longer input is cut to leave room for the terminator, so size must be at least 1.
    n = n < size ? n : size - 1;
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

// The start every recogniser makes: patterns compiled and the record cleared. False for no text
// (the record then untouched) or when the set's patterns did not compile.
bool StartMatch(const PatternSet& set, const char* text, DateTimeRec& rec) {
    if (text == nullptr) {
        return false;
    }
    EnsureCompiled();
    // Clearing here drops the partial fields that an earlier recogniser may have left behind when
    // it failed.
    rec = DateTimeRec{};
    return set.ready;
}

// Year, month and day from groups 1 to 3.
int32_t DateFromGroups(const char* text, const regmatch_t* m, DateTimeRec& rec) {
    rec.year = Group(text, m[1]);
    rec.month = Group(text, m[2]);
    rec.day = Group(text, m[3]);
    return ValidateDate(rec);
}

// Hour, minute, second and the fraction from groups 1 to 4.
int32_t TimeFromGroups(const char* text, const regmatch_t* m, DateTimeRec& rec) {
    rec.hour = Group(text, m[1]);
    rec.minute = Group(text, m[2]);
    rec.second = Group(text, m[3]);
    rec.nanosecond = FractionNanoseconds(text, m[4]);
    return ValidateTime(rec);
}

// ---- Recogniser 0: ISO 8601 -------------------------------------------------------------------

constexpr size_t kIsoMaxLength = 29;

// Tries the calendar, week and ordinal forms in turn. Their patterns cannot overlap: the week form
// needs a W, and without hyphens the calendar form has eight digits where the ordinal one has
// seven.
int32_t IsoDatePart(const char* text, DateTimeRec& rec) {
    regmatch_t m[4];
    const size_t length = std::strlen(text);
    if (Matches(gIso, 0, text, 4, m)) {
        // One hyphen only (2004-0229) is neither the basic nor the extended form.
        if (length == 9) {
            return 0;
        }
        return DateFromGroups(text, m, rec);
    }
    if (Matches(gIso, 1, text, 4, m)) {
        // The same rule as for calendar dates: 2004W091 has 8 characters and 2004-W09-1 has 10, so
        // 9 means that only one hyphen was written.
        if (length == 9) {
            return 0;
        }
        return DateFromWeekDate(rec, Group(text, m[1]), Group(text, m[2]), Group(text, m[3]));
    }
    // No length test is needed, as this form has a single optional hyphen and cannot be mixed.
    if (Matches(gIso, 2, text, 3, m)) {
        rec.year = Group(text, m[1]);
        rec.dayOfYear = Group(text, m[2]);
        return DateFromOrdinalDate(rec);
    }
    return 0;
}

// The span from hour to second is 6 characters in the basic form and 8 in the extended one. It is
// measured from the groups, not the whole text, so that a fraction does not count.
int32_t IsoTimePart(const char* text, DateTimeRec& rec) {
    regmatch_t m[5];
    if (!Matches(gIso, 3, text, 5, m)) {
        return 0;
    }
    // One colon only (12:3000) mixes the basic and extended forms.
    if (m[3].rm_eo - m[1].rm_so == 7) {
        return 0;
    }
    return TimeFromGroups(text, m, rec);
}

// The limit of 29 is the longest full form: 10 for the date, 1 for the T, 8 for the time and 10
// for a fraction of nine digits. Without a T the text is tried as a date, then as a time.
int32_t MatchIso(const char* text, DateTimeRec& rec) {
    if (!StartMatch(gIso, text, rec) || std::strlen(text) > kIsoMaxLength) {
        return 0;
    }
    const char* t = std::strchr(text, 'T');
    if (t == nullptr) {
        return IsoDatePart(text, rec) ? 1 : IsoTimePart(text, rec);
    }
    if (std::strchr(t + 1, 'T') != nullptr) {
        return 0;
    }
    // A leading T marks a time alone, as in T12:30:00. Date and time are checked separately, so a
    // basic date may be joined to an extended time. A T with nothing after it fails in
    // IsoTimePart.
    if (t != text) {
        char date[kIsoMaxLength + 1];
        CopyPart(date, sizeof date, text, t);
        if (!IsoDatePart(date, rec)) {
            return 0;
        }
    }
    return IsoTimePart(t + 1, rec);
}

// ---- Recogniser 1: SQL literal forms ----------------------------------------------------------

int32_t SqlDatePart(const char* text, DateTimeRec& rec) {
    regmatch_t m[4];
    if (!Matches(gSql, 0, text, 4, m)) {
        return 0;
    }
    return DateFromGroups(text, m, rec);
}

int32_t SqlTimePart(const char* text, DateTimeRec& rec) {
    regmatch_t m[5];
    if (!Matches(gSql, 1, text, 5, m)) {
        return 0;
    }
    return TimeFromGroups(text, m, rec);
}

// The separate date and time forms are also ISO forms, so through RecognizeDateTime this
// recogniser mainly adds the joined form, such as "2004-02-29 12:30:00". Exactly one space is
// allowed, and both halves must be valid.
int32_t MatchSql(const char* text, DateTimeRec& rec) {
    if (!StartMatch(gSql, text, rec) || std::strlen(text) > kIsoMaxLength) {
        return 0;
    }
    const char* space = std::strchr(text, ' ');
    if (space == nullptr) {
        return SqlDatePart(text, rec) ? 1 : SqlTimePart(text, rec);
    }
    if (std::strchr(space + 1, ' ') != nullptr) {
        return 0;
    }
    char date[kIsoMaxLength + 1];
    CopyPart(date, sizeof date, text, space);
    if (!SqlDatePart(date, rec)) {
        return 0;
    }
    return SqlTimePart(space + 1, rec);
}

// ---- Recogniser 2: numeric dates with separators ---------------------------------------------

constexpr size_t kNumericGroups = 33;

// Lengths are compared first because a separator can be one or two characters: in "1//2/2003" they
// differ and the date is refused.
bool SameText(const char* text, const regmatch_t& a, const regmatch_t& b) {
    return Length(a) == Length(b) && std::memcmp(text + a.rm_so, text + b.rm_so, Length(a)) == 0;
}

int32_t NumericDate(const char* text, const regmatch_t* m, int32_t first, DateTimeRec& rec) {
    // first: A; first + 1: separator; first + 2: B; first + 3: separator; first + 4: C.
    if (!SameText(text, m[first + 1], m[first + 3])) {
        return 0;
    }
    std::time_t now = std::time(nullptr);
    // Digit counts go along with the values because 4 and 04 are equal as numbers, yet the way
    // they are written helps decide which one is the year.
    return ResolveNumericDate(Group(text, m[first]), Length(m[first]), Group(text, m[first + 2]),
                              Length(m[first + 2]), Group(text, m[first + 4]), Length(m[first + 4]),
                              CenturyOffset(int64_t(now)), rec);
}

int32_t NumericTime(const char* text, const regmatch_t* m, int32_t first, DateTimeRec& rec) {
    // first: hour; +1 separator; +2 minute; +3 separator; +4 second; +7 noon word.
    if (!SameText(text, m[first + 1], m[first + 3])) {
        return 0;
    }
    rec.hour = Group(text, m[first]);
    rec.minute = Group(text, m[first + 2]);
    rec.second = Group(text, m[first + 4]);
    rec.nanosecond = 0;
    const regmatch_t& noon = m[first + 7];
    if (Found(noon) && Length(noon) > 0) {
        // The first letter is enough, since the pattern admits only AM and PM in one case or the
        // other.
        const bool beforeNoon = std::toupper(static_cast<unsigned char>(text[noon.rm_so])) == 'A';
        // With a noon word, 12:30:00 AM becomes hour 0, 12:30:00 PM stays 12 and 3:05:00 PM
        // becomes 15. An hour above 12 contradicts the word and is refused.
        if (rec.hour > 12) {
            return 0;
        }
        if (beforeNoon && rec.hour == 12) {
            rec.hour = 0;
        } else if (!beforeNoon && rec.hour < 12) {
            rec.hour += 12;
        }
    }
    return ValidateTime(rec);
}

int32_t MatchNumeric(const char* text, DateTimeRec& rec) {
    regmatch_t m[kNumericGroups];
    if (!StartMatch(gNumeric, text, rec) || !Matches(gNumeric, 0, text, kNumericGroups, m)) {
        return 0;
    }
    // Groups 2, 8 and 17 enclose the three alternatives: date, time, and date with time. The
    // number passed on is that of the first field inside, so both helpers serve the combined form
    // as well.
    if (Found(m[2])) {
        return NumericDate(text, m, 3, rec);
    }
    if (Found(m[8])) {
        return NumericTime(text, m, 9, rec);
    }
    if (Found(m[17])) {
        return NumericDate(text, m, 19, rec) && NumericTime(text, m, 25, rec) ? 1 : 0;
    }
    return 0;
}

// ---- Recogniser 3: dates with month and weekday names -----------------------------------------

constexpr size_t kFreeTextLimit = 100;
// Eleven groups in the time pattern and 48 in the date pattern, plus slot 0 for the whole match.
constexpr size_t kTimeGroups = 12;
constexpr size_t kDateGroups = 49;

// Sub-match numbers of the words and numbers in each alternative of the free-text date.
struct FreeTextLayout {
    // A weekday of -1 means that the alternative has no place for one.
    int32_t alternative, weekday, month, day, year;
};
// Groups are numbered by their opening parentheses, inner ones included. In the first row the
// month is 9, its word uses 10 and 11, the separator 12 and 13, so the day is 14.
constexpr FreeTextLayout kFreeTextLayouts[] = {
    {2, 4, 9, 14, 17},     // [weekday] month day year
    {18, 20, 28, 25, 33},  // [weekday] day month year
    {34, -1, 40, 47, 35},  // year month day
};

bool HasNonSpace(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!std::isspace(static_cast<unsigned char>(*text))) {
            return true;
        }
    }
    return false;
}

// Cuts the time out first, because it may stand before or after the date, then matches the rest as
// a date. For "5 March 2004 3:05:00 PM" the date part is "5 March 2004 " and the noon word is PM.
int32_t MatchFreeText(const char* text, DateTimeRec& rec) {
    if (!StartMatch(gFreeText, text, rec)) {
        return 0;
    }
    const size_t length = std::strlen(text);
    // The buffers below hold 100 bytes with their terminator, so 99 characters is the longest text
    // that fits. The strcat relies on this too, as both pieces come from the same text.
    if (length >= kFreeTextLimit) {
        return 0;
    }

    regmatch_t tm[kTimeGroups];
    const bool hasTime = Matches(gFreeText, 0, text, kTimeGroups, tm);
    char datePart[kFreeTextLimit];
    char noonWord[kFreeTextLimit] = {};
    if (hasTime) {
        // The date is what is left with the time and its word cut out.
        CopyPart(datePart, sizeof datePart, text, text + tm[2].rm_so);
        std::strcat(datePart, text + tm[2].rm_eo);
        if (Found(tm[10])) {
            CopyPart(noonWord, sizeof noonWord, text + tm[10].rm_so, text + tm[10].rm_eo);
        }
    } else {
        CopyPart(datePart, sizeof datePart, text, text + length);
    }

    const bool hasDate = HasNonSpace(datePart);
    if (!hasTime && !hasDate) {
        return 0;
    }
    char monthWord[kFreeTextLimit] = {};
    char weekdayWord[kFreeTextLimit] = {};
    int32_t dayNumber = 0, yearNumber = 0;
    if (hasDate) {
        regmatch_t dm[kDateGroups];
        // Whatever remains beside the time must be a date; other words make the whole text fail.
        if (!Matches(gFreeText, 1, datePart, kDateGroups, dm)) {
            return 0;
        }
        const FreeTextLayout* layout = nullptr;
        for (const auto& candidate : kFreeTextLayouts) {
            if (Found(dm[candidate.alternative])) {
                layout = &candidate;
                break;
            }
        }
        if (layout == nullptr) {
            return 0;
        }
        const regmatch_t& month = dm[layout->month];
        CopyPart(monthWord, sizeof monthWord, datePart + month.rm_so, datePart + month.rm_eo);
        if (layout->weekday >= 0 && Found(dm[layout->weekday])) {
            const regmatch_t& weekday = dm[layout->weekday];
            CopyPart(weekdayWord, sizeof weekdayWord, datePart + weekday.rm_so,
                     datePart + weekday.rm_eo);
        }
        dayNumber = Group(datePart, dm[layout->day]);
        yearNumber = Group(datePart, dm[layout->year]);
    }

    int32_t monthIndex, weekdayIndex, noonIndex;
    const bool hasWeekday = weekdayWord[0] != '\0';
    const bool hasNoon = noonWord[0] != '\0';
    // Null stands for a word that was not given. The words are looked up together, so that a month
    // in one language cannot be paired with a weekday in another.
    if (FindDateNames(hasDate ? monthWord : nullptr, hasWeekday ? weekdayWord : nullptr,
                      hasNoon ? noonWord : nullptr, monthIndex, weekdayIndex,
                      noonIndex) == kDateNameRows) {
        return 0;
    }
    if (hasDate) {
        rec.year = yearNumber;
        rec.month = monthIndex + 1;
        rec.day = dayNumber;
        if (!ValidateDate(rec)) {
            return 0;
        }
        // The comparison relies on ValidateDate having filled rec.weekday. In a row that starts on
        // Monday, Sunday is column 6 and is compared as 7. A weekday that does not fit the date
        // rejects the text, and dateValid is withdrawn.
        if (hasWeekday && weekdayIndex + 1 != rec.weekday) {
            rec.dateValid = 0;
            return 0;
        }
    }
    if (!hasTime) {
        return 1;
    }
    rec.hour = Group(text, tm[3]);
    rec.minute = Group(text, tm[5]);
    rec.second = Group(text, tm[7]);
    rec.nanosecond = 0;
    if (hasNoon) {
        if (rec.hour > 12) {
            return 0;
        }
        // Index 0 is the morning word and 1 the afternoon word of the row, so this also works for
        // FM and EM. Hour 12 becomes 0 in the morning and stays 12 in the afternoon.
        if (noonIndex == 0 && rec.hour == 12) {
            rec.hour = 0;
        } else if (noonIndex == 1 && rec.hour != 12) {
            rec.hour += 12;
        }
    }
    return ValidateTime(rec);
}

// Folds Latin-1 capitals without using the locale: 0xD8 becomes 0xF8, so a capitalised Danish day
// name still matches. 0xD7 and 0xDF are left out because they are not capitals with a small form
// 0x20 higher.
int32_t FoldName(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) {
        return c + 0x20;
    }
    return c;
}

}  // namespace

// The order is both the order of trial and the meaning of the index that RecognizeDateTime
// returns, so moving a row changes results for callers.
const DateRecognizer RecognizerTable[kDateRecognizerCount] = {
    {"IsoDateRecognizer", CompileIso, MatchIso, FreeIso},
    {"SqlDateRecognizer", CompileSql, MatchSql, FreeSql},
    {"NumericDateRecognizer", CompileNumeric, MatchNumeric, FreeNumeric},
    {"FreeTextDateRecognizer", CompileFreeText, MatchFreeText, FreeFreeText},
};

// Only a result of exactly 1 counts as a match. When none accepts the text, the return value is
// kDateRecognizerCount, and rec may hold fields of a failed attempt; for a null text it is
// unchanged.
int32_t RecognizeDateTime(const char* text, DateTimeRec& rec) {
    for (int32_t i = 0; i < kDateRecognizerCount; ++i) {
        if (RecognizerTable[i].match(text, rec) == 1) {
            return i;
        }
    }
    return kDateRecognizerCount;
}

int32_t CompareNamesNoCase(const char* a, const char* b) {
    // A null compares as equal, so callers must rule it out first, as FindDateNames does for its
    // words.
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    for (size_t i = 0;; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // Reaching the end of one name decides the result: "Mar" against "March" gives 0 minus the
        // code of c, which is negative. Two names ending together give 0.
        if (ca == 0 || cb == 0) {
            return int32_t(ca) - int32_t(cb);
        }
        const int32_t fa = FoldName(ca), fb = FoldName(cb);
        if (fa != fb) {
            return fa - fb;
        }
    }
}

// Returns the first row that contains every word given with a month. Month "mar" with weekday
// "mar" passes over row 0, which has no such weekday, and settles on row 8 with month 2 and
// weekday 1. If the month and noon words are both null, no row is chosen.
int32_t FindDateNames(const char* monthWord, const char* weekdayWord, const char* noonWord,
                      int32_t& monthIndex, int32_t& weekdayIndex, int32_t& noonIndex) {
    auto equals = [](const char* word, const char* name) {
        return CompareNamesNoCase(word, name) == 0;
    };
    for (int32_t row = 0; row < kDateNameRows; ++row) {
        const char* const* names = DateNameTable[row];
        if (monthWord != nullptr) {
            for (int32_t m = 0; m < 12; ++m) {
                // Within a row, columns 0 to 11 are short months, 12 to 23 long months, 24 to 30
                // short weekdays, 31 to 37 long weekdays, and 38 and 39 the noon words.
                if (!equals(monthWord, names[m]) && !equals(monthWord, names[12 + m])) {
                    continue;
                }
                int32_t weekday = -1;
                if (weekdayWord != nullptr) {
                    // 7 means given but not in this row, unlike -1 for not given; 2 plays the same
                    // part for the noon word below.
                    weekday = 7;
                    for (int32_t k = 0; k < 7; ++k) {
                        if (equals(weekdayWord, names[24 + k]) ||
                            equals(weekdayWord, names[31 + k])) {
                            weekday = k;
                            break;
                        }
                    }
                }
                int32_t noon = -1;
                if (noonWord != nullptr) {
                    noon = equals(noonWord, names[38]) ? 0 : equals(noonWord, names[39]) ? 1 : 2;
                }
                if (weekday == 7 || noon == 2) {
                    continue;
                }
                monthIndex = m;
                weekdayIndex = weekday;
                noonIndex = noon;
                return row;
            }
        } else if (noonWord != nullptr) {
            // Without a month only the noon word decides: PM is found in row 0 with index 1, EM
            // not before row 12, also with index 1.
            for (int32_t k = 0; k < 2; ++k) {
                if (equals(noonWord, names[38 + k])) {
                    monthIndex = -1;
                    weekdayIndex = -1;
                    noonIndex = k;
                    return row;
                }
            }
        }
    }
    monthIndex = weekdayIndex = noonIndex = -1;
    return kDateNameRows;
}

// Neither digits nor overflow are checked. The patterns here pass at most nine digits, which fit;
// an empty range gives 0.
int32_t DigitsToNumber(const char* begin, const char* end) {
    int32_t value = 0;
    for (const char* p = begin; p < end; ++p) {
        value = value * 10 + (*p - '0');
    }
    return value;
}

int32_t CenturyOffset(int64_t secondsSinceEpoch) {
    const std::time_t moment = static_cast<std::time_t>(secondsSinceEpoch);
    struct tm local {};
    if (localtime_r(&moment, &local) == nullptr) {
        return 100;
    }
    // tm_year counts from 1900, so 2004 is 104 and gives 100, while 1999 is 99 and gives 0. The
    // value returned when local time is unavailable stands for the years from 2000.
    return 100 * (local.tm_year / 100);
}

int32_t ResolveNumericDate(int32_t a, int32_t aDigits, int32_t b, int32_t bDigits, int32_t c,
                           int32_t cDigits, int32_t centuryOffset, DateTimeRec& rec) {
    int32_t year, p, q;
    int32_t pDigits, qDigits;
    bool ordered;
    // Three or more digits mark a year. In front it fixes the order as year, month, day; at the
    // end it leaves month and day open to the swap below. If both ends are that long, the digit
    // test further down refuses the date.
    if (aDigits >= 3) {
        year = a, p = b, q = c, pDigits = bDigits, qDigits = cDigits, ordered = true;
    } else if (cDigits >= 3) {
        year = c, p = a, q = b, pDigits = aDigits, qDigits = bDigits, ordered = false;
    } else {
        // A one- or two-digit year: it must stand out from the other two numbers.
        if (a == c && a <= 31 && aDigits == cDigits) {
            year = a, ordered = true;
            if (b > 12) {
                p = c, q = b, pDigits = cDigits, qDigits = bDigits;
            } else {
                p = b, q = c, pDigits = bDigits, qDigits = cDigits;
            }
        } else {
            const bool firstIsYear = a > 31 && aDigits == 2;
            const bool lastIsYear = c > 31 && cDigits == 2;
            // Exactly one end must exceed 31. 01/02/03 has no such number and 98/02/99 has two, so
            // both are refused as ambiguous.
            if (firstIsYear == lastIsYear) {
                return 0;
            }
            if (firstIsYear) {
                year = a, p = b, q = c, pDigits = bDigits, qDigits = cDigits, ordered = true;
            } else {
                year = c, p = a, q = b, pDigits = aDigits, qDigits = bDigits, ordered = a == b;
            }
        }
        // Short years always fall in the current century: with an offset of 100, 98 becomes 2098.
        // Years of three or more digits skip this step.
        year += 1900 + centuryOffset;
    }
    if (pDigits > 2 || qDigits > 2) {
        return 0;
    }
    // Month first is the default, so 02/03/2004 is 3 February. 29/02/2004 is swapped because 29
    // cannot be a month and 2 can. With the year in front nothing is swapped, and a month such as
    // 29 is left to ValidateDate.
    if (!ordered && p > 12 && q <= 12) {
        rec.month = q;
        rec.day = p;
    } else {
        rec.month = p;
        rec.day = q;
    }
    rec.year = year;
    return ValidateDate(rec);
}
