/*
 * Supplies the choices for a meta tag and assembles the finished tag from them. MetaTagPatterns is
 * the link between the two halves: its patterns are sampled into format entries, and BuildMetaTag
 * later turns an entry number back into a pattern. Assigned names take a separate path, from
 * CollectAssignedNames, which removes duplicates, to VariableNameEntries, which limits their
 * number. The functions share only constant tables.
 */
#include "studio/dialogs/core/meta_tag_rules.h"

#include <set>
#include <string>
#include <unordered_set>

#include "engine/value_formatter.h"
#include "model/assign_action.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::dialogs {

namespace {

// Each body is complete, with its leading CGIPARAM keyword, because BuildMetaTag adds nothing but
// the brackets to a request parameter.
constexpr RequestParameter kParameters[] = {
    {"Client Name", "CGIPARAM USERNAME"},        {"Client Domain", "CGIPARAM CLIENT_ADDRESS"},
    {"Client IP Address", "CGIPARAM CLIENT_IP"}, {"Client Browser", "CGIPARAM USER_AGENT"},
    {"Server Address", "CGIPARAM SERVER_NAME"},  {"Server Port", "CGIPARAM SERVER_PORT"},
    {"Referer Page URL", "CGIPARAM REFERER"},    {"Method", "CGIPARAM METHOD"},
    {"Content Type", "CGIPARAM CONTENT_TYPE"},   {"Search Arguments", "CGIPARAM HTTP_SEARCH_ARGS"},
    {"Path Arguments", "CGIPARAM PATH_ARGS"},    {"Post Arguments", "CGIPARAM POST_ARGS"},
    {"Script Name", "CGIPARAM SCRIPT_NAME"},
};

// Order matters in the three pattern tables: BuildMetaTag finds a pattern by its position.
constexpr const char* kDatePatterns[] = {
    "%m/%d/%Y", "%d/%m/%Y", "%m/%d/%y", "%d/%m/%y", "%d %B %Y", "%A, %B %d, %Y", "%m-%d-%Y",
    "%m-%d-%y", "%d-%m-%Y", "%d-%m-%y", "%d-%b-%Y", "%d-%b-%y", "%Y-%m-%d",      "%y-%m-%d",
};
constexpr const char* kTimePatterns[] = {"%I:%M:%S %p", "%I:%M %p", "%H:%M:%S", "%H:%M"};
constexpr const char* kTimestampPatterns[] = {
    "%m/%d/%Y %I:%M:%S %p", "%m/%d/%Y %I:%M %p", "%m/%d/%y %I:%M:%S %p", "%m/%d/%y %I:%M %p",
    "%d/%m/%Y %I:%M:%S %p", "%d/%m/%Y %I:%M %p", "%d-%b-%Y %I:%M:%S %p", "%d-%b-%Y %I:%M %p",
    "%d-%b-%Y %H:%M:%S",    "%d-%b-%Y %H:%M",    "%Y-%m-%d %H:%M:%S",
};
// Serves both as the strftime format and as the input format told to the value formatter; the two
// must agree for the formatter to read the moment.
constexpr char kMomentPattern[] = "%Y-%m-%d %H:%M:%S";

// Accepts ASCII digits only, so a sign or a space gives false; an empty text has no failing
// character and gives true.
bool IsAllDigits(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

}  // namespace

std::span<const RequestParameter> RequestParameters() {
    return kParameters;
}

std::span<const char* const> MetaTagPatterns(MetaTagTimeKind kind) {
    switch (kind) {
        case kMetaDate:
            return kDatePatterns;
        case kMetaTime:
            return kTimePatterns;
        default:
            return kTimestampPatterns;
    }
}

std::vector<CString> MetaTagFormatEntries(std::span<const char* const> patterns, std::time_t now,
                                          const std::function<void(LPCSTR)>& report) {
    // Calling an empty std::function throws, and report is empty by default, so it is tested
    // first.
    const auto tell = [&report](LPCSTR message) {
        if (report)
            report(message);
    };
    // Stays at index 0, the entry number for which BuildMetaTag writes no FORMAT attribute.
    std::vector<CString> entries{CString(kDefaultEntry)};
    char moment[64] = {};
    std::tm local{};
    // The moment is rendered once before the loop, so all samples show the same instant. strftime
    // returns 0 when the text does not fit the buffer.
    const bool haveMoment = localtime_r(&now, &local) != nullptr &&
                            std::strftime(moment, sizeof moment, kMomentPattern, &local) > 0;
    const std::string input = std::string("datetime:") + kMomentPattern;
    for (const char* pattern : patterns) {
        const std::string output = std::string("datetime:") + pattern;
        TValueFormatter formatter(output.c_str(), input.c_str());
        // A failure does not end the pass, so one pattern can report several messages before it is
        // left out.
        bool failed = false;
        if (formatter.GetKind() < 0) {
            tell("GetType Failed.");
            failed = true;
        }
        if (!haveMoment) {
            tell("strftime Failed.");
            failed = true;
        }
        char sample[64] = {};
        if (formatter.Format(sample, sizeof sample, moment) != kFormatDone) {
            tell("FormatString failed");
            failed = true;
        }
        // The entry shows the raw pattern beside its sample, as in "%H:%M (14:05)".
        if (!failed)
            entries.push_back(CString(pattern) + " (" + sample + ")");
    }
    return entries;
}

std::vector<CString> CollectAssignedNames(const std::vector<TAssignSpecification*>& assigns) {
    std::vector<CString> names;
    std::unordered_set<std::string> seen;
    for (TAssignSpecification* spec : assigns) {
        if (spec == nullptr)
            continue;
        const TAssignItemArray* items = spec->AssignItems();
        for (uint32_t i = 0; i < items->GetCount(); ++i) {
            const TAssignItem* item = items->GetItem(i);
            if (item == nullptr || item->name[0] == '\0')
                continue;
            // insert reports true only for a name not met before, so names keep the order of their
            // first appearance; "Total" and "total" both stay.
            if (seen.insert(item->name).second)
                names.emplace_back(item->name);
        }
    }
    return names;
}

std::vector<CString> VariableNameEntries(const std::vector<CString>& names) {
    std::vector<CString> entries;
    bool haveResultSet = false;
    for (const CString& name : names) {
        // The limit applies to the given names alone, so the appended result set name can become
        // entry 33. A result set name beyond the limit is not seen by the loop and is therefore
        // appended.
        if (static_cast<int>(entries.size()) == kMaxAssignedNames)
            break;
        entries.push_back(name);
        haveResultSet = haveResultSet || name.CompareNoCase(kResultSetName) == 0;
    }
    if (!haveResultSet)
        entries.emplace_back(kResultSetName);
    return entries;
}

CString BuildMetaTag(const MetaTagChoice& c) {
    CString body;
    switch (c.category) {
        case kMetaVariable:
            body = "VAR " + c.variable;
            if (c.arrayElement) {
                // An empty index becomes a star: variable v with row 2 and no column gives v[2,*].
                body += "[" + (c.row.IsEmpty() ? CString("*") : c.row) + "," +
                        (c.column.IsEmpty() ? CString("*") : c.column) + "]";
            }
            // The default entry is a list text, not a scope, so it must not reach the tag; the
            // comparison is case-sensitive.
            if (!c.scope.IsEmpty() && c.scope.Compare(kDefaultEntry) != 0)
                body += " SCOPE=" + c.scope;
            break;
        case kMetaDateTime: {
            body = c.timeKind == kMetaDate   ? "CURRENTDATE"
                   : c.timeKind == kMetaTime ? "CURRENTTIME"
                                             : "CURRENTTIMESTAMP";
            // Entry numbers are one higher than pattern positions because of the default entry:
            // for kMetaTime, entry 2 selects "%I:%M %p". A negative number, or one past the last
            // pattern, falls back to the typed format.
            if (c.formatEntry != 0) {
                const auto patterns = MetaTagPatterns(c.timeKind);
                CString pattern = c.typedFormat;
                if (c.formatEntry > 0 && c.formatEntry <= static_cast<int>(patterns.size()))
                    pattern = patterns[static_cast<size_t>(c.formatEntry - 1)];
                body += " FORMAT=\"" + pattern + "\"";
            }
            break;
        }
        case kMetaRequest:
            body = c.parameterBody;
            break;
        case kMetaResult:
            // An item number with any other character is replaced by 1, so "2a" gives NUM=1. The
            // casts pass plain character pointers to the variable argument list.
            body.Format("ACTIONRESULT NAME=%s NUM=%s", static_cast<LPCSTR>(c.action),
                        IsAllDigits(c.itemNumber) ? static_cast<LPCSTR>(c.itemNumber) : "1");
            break;
        default:
            // Handles kMetaArgument and any unlisted category number. either takes precedence, so
            // formField matters only when either is false.
            body = c.either ? "ARG " : c.formField ? "POSTARG " : "SEARCHARG ";
            body += c.argumentName;
            if (c.arrayOfValues)
                body += " TYPE=ARRAY";
            break;
    }
    // Changes body in place, after the switch, so that every category gets its brackets here.
    WrapInMetaTagBrackets(body);
    return body;
}

}  // namespace corvane::dialogs
