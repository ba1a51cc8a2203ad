/*
 * Runs a file action in two steps. Generate expands the action's texts, confines the path to the
 * allowed folder, checks the file against the mode and, for a read, already does the reading;
 * Execute then carries out deletes and writes. The steps share mode_, path_, data_ and prepared_,
 * so Execute relies on a Generate before it. A read walks a template held in data_, cuts pieces
 * out of the file and passes kept ones to Assign, which stores text directly or an array through
 * StoreArray. GetText describes the action from the same fields.
 */
#include "data/file_query_generator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "base/paths.h"
#include "data/data_source.h"
#include "engine/file_paths.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_errors.h"
#include "engine/tag_helpers.h"
#include "engine/variable.h"
#include "model/file_action.h"

namespace {

constexpr int32_t kFeatureDisabled = -401;
// Reads and writes above this size bracket themselves with the request's wait calls.
constexpr uint64_t kLongTransfer = 1000;
// Bytes of an argument's first word that serve as the variable name; the rest is cut off.
constexpr size_t kNameRoom = 511;
constexpr size_t kSettingRoom = 255;

// An unset switch allows the feature; once it is set, only "on" does, in upper or lower case.
bool SwitchAllows(TQueryThread* request, const char* key) {
    CText value;
    request->GetFeatureSwitch(key, value);
    return value.IsEmpty() || value.CompareNoCase(CText("on")) == 0;
}

// The length comes from the character count and not from a terminator, so zero bytes inside the
// text survive.
std::string AsString(const CText& text) {
    return std::string(text.GetString() != nullptr ? text.GetString() : "", text.GetCharCount());
}

// Follows symbolic links. A folder, a missing file and one whose state cannot be read all give
// false.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The value after "KEY=" in the upper-cased settings, up to the next blank, cut to the room.
std::string SettingValue(const std::string& upper, const char* key, size_t room) {
    const std::string pattern = std::string(key) + "=";
    // The first match in the text counts: "LIST ROWS=2 COLS=3" gives "2" for ROWS. A missing key
    // and a key with nothing behind it both give an empty string.
    const size_t at = upper.find(pattern);
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + pattern.size();
    size_t end = start;
    while (end < upper.size() && upper[end] != ' ' && upper[end] != '\t') {
        ++end;
    }
    return upper.substr(start, std::min(end - start, room));
}

// Reads the leading digits only, so "12AB" gives 12. A missing or non-numeric setting gives 0,
// which the callers take as "not given".
uint32_t SettingNumber(const std::string& upper, const char* key) {
    const std::string value = SettingValue(upper, key, 20);
    uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit number cannot overflow before it is capped at
        // the 32-bit maximum.
        if (number > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    return static_cast<uint32_t>(number);
}

// Splits text at every occurrence of the delimiter; a delimiter that ends the text adds no
// piece.
std::vector<std::string> SplitAt(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter, start);
        if (at == std::string::npos) {
            // With ";" as delimiter, "a;b;" gives "a" and "b", and "a;;b" keeps its empty middle
            // piece. Empty text still gives one empty piece, so the result holds at least one
            // entry; StoreArray counts on that when it takes the first row.
            if (start < text.size() || pieces.empty()) {
                pieces.push_back(text.substr(start));
            }
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

// Searches the stream for the marker and leaves it behind the marker; false at the end of the
// stream. Overlapping beginnings are found too ("aab" holds "ab").
bool SkipPast(FILE* file, const std::string& marker) {
    if (marker.empty()) {
        return true;
    }
    std::string window;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
        window.push_back(static_cast<char>(c));
        // The window holds the last bytes read, never more than the marker's length. For "ab" in
        // "aab" it goes from "a" to "aa" to "ab", so a failed start costs no later match.
        if (window.size() > marker.size()) {
            window.erase(0, 1);
        }
        if (window == marker) {
            return true;
        }
    }
    return false;
}

// Collects bytes up to the end marker (consumed, not kept), or to the end of the file.
void CollectUntil(FILE* file, const std::string& marker, uint64_t limit, std::string* capture) {
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
        capture->push_back(static_cast<char>(c));
        // Only the tail is compared, as earlier positions were tested when their last byte
        // arrived. This test comes before the limit, so a marker that ends exactly at the limit is
        // still removed.
        if (!marker.empty() && capture->size() >= marker.size() &&
            capture->compare(capture->size() - marker.size(), marker.size(), marker) == 0) {
            capture->resize(capture->size() - marker.size());
            return;
        }
        // The caller passes the file size measured at the start, which bounds the capture even if
        // the file grows while it is read.
        if (capture->size() >= limit) {
            return;
        }
    }
}

// Moves the position past the digits it reads and fails when there are none or the number would
// overflow. The output is written only once the digits have been read without overflow.
bool ParseDecimal(const std::string& text, size_t* at, uint64_t* out) {
    const size_t start = *at;
    uint64_t value = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        // Tested before multiplying: up to this bound, ten times the value plus 9 still fits in 64
        // bits.
        if (value > (UINT64_MAX - 9) / 10) {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(text[*at] - '0');
        ++*at;
    }
    *out = value;
    return *at > start;
}

// Parses a range segment that starts behind its "%"; false when it does not parse (or an
// offset lies beyond the file's end for the forms that read to the end).
bool ParseRange(const std::string& text, size_t at, uint64_t fileSize, uint64_t* offset,
                uint64_t* length) {
    // The form counted from the end: in a file of 1000 bytes, "$.-100" gives offset 900 and length
    // 100. "$.-5000" is cut to the whole file, and without the minus sign only 0 is accepted.
    if (at < text.size() && text[at] == '$') {
        if (at + 1 >= text.size() || text[at + 1] != '.') {
            return false;
        }
        at += 2;
        const bool negative = at < text.size() && text[at] == '-';
        if (negative) {
            ++at;
        }
        uint64_t count = 0;
        if (!ParseDecimal(text, &at, &count) || (!negative && count != 0)) {
            return false;
        }
        *length = std::min(count, fileSize);
        *offset = fileSize - *length;
        return true;
    }
    if (!ParseDecimal(text, &at, offset) || at >= text.size() || text[at] != '.') {
        return false;
    }
    ++at;
    // The form that reads to the end: "10.$" in a file of 1000 bytes gives offset 10 and length
    // 990.
    if (at < text.size() && text[at] == '$') {
        if (*offset > fileSize) {
            return false;
        }
        *length = fileSize - *offset;
        return true;
    }
    // The plain form, "10.5" for five bytes from offset 10. The length is not held against the
    // file size here; Read cuts it.
    return ParseDecimal(text, &at, length);
}

// The file could not be opened or put in place: -303 with the system's code and text.
void ReportSystemFailure(TQueryThread* request, int error) {
    if (request == nullptr) {
        return;
    }
    TErrorRecord record;
    // The standard record for the error is filled in first, and then its class, system code and
    // second message are replaced.
    GetServerErrorInfo(kFileOpenFailed, &record);
    record.errorClass = kErrorClassOS;
    record.number2 = error;
    SetErrorText(record.message2, std::strerror(error));
    request->AddError(record);
}

// Read uses this to step over a whole range segment, whether or not it parsed, and so find where
// the next literal text begins.
bool IsRangeChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '-';
}

}  // namespace

TFileQueryGenerator::TFileQueryGenerator(TQueryThread* request,
                                         TFileQuerySpecification* specification,
                                         TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource), fileSpec_(specification) {
    enabled_ = false;
}

// Closes a wait that an exception left open, so the request's begin and end calls stay paired.
TFileQueryGenerator::~TFileQueryGenerator() {
    EndLongWait();
}

// The flag lets one wait span several transfers: a read may call this for many segments, yet the
// request is told once. 1000 bytes do not start a wait, 1001 do.
void TFileQueryGenerator::BeginLongWait(uint64_t bytes) {
    if (request_ != nullptr && bytes > kLongTransfer && !waiting_) {
        waiting_ = true;
        request_->OnBeginWait();
    }
}

void TFileQueryGenerator::EndLongWait() {
    // The flag is set only when there is a request, so the request needs no test of its own here.
    // A second call does nothing.
    if (waiting_) {
        waiting_ = false;
        request_->OnEndWait();
    }
}

// Replaces path_ with the confined path in stored form, and only on success; after a refusal path_
// is as it was. Without a request there is no allowed root, so the path is refused.
bool TFileQueryGenerator::PreparePath() {
    std::string root;
    if (request_ == nullptr || (root = AllowedRoot(request_)).empty()) {
        return false;
    }
    std::string confined;
    if (!ConfineToRoot(AsString(path_), root, &confined)) {
        return false;
    }
    const std::optional<std::string> stored = StoredNameOf(confined);
    if (!stored) {
        return false;
    }
    // Later steps turn this name back with ToNativePath before each file call, so what they open
    // is the confined path and not the text first given.
    path_.AssignBytes(stored->data(), static_cast<uint32_t>(stored->size()));
    return true;
}

void TFileQueryGenerator::Generate() {
    // Cleared before any early return, so a refused action cannot run on the result of an earlier
    // Generate.
    prepared_ = false;
    if (fileSpec_ == nullptr) {
        return;
    }
    mode_ = fileSpec_->GetMode();
    path_.AssignText(fileSpec_->GetPath());
    data_.AssignText(fileSpec_->GetData());
    arguments_.clear();
    if (request_ != nullptr) {
        const char* key = nullptr;
        const char* text = nullptr;
        if (mode_ == TFileQuerySpecification::kModeRead) {
            key = "fileReadSwitch";
            text = "File Read feature is not available";
        } else if (mode_ == TFileQuerySpecification::kModeDelete) {
            key = "fileDeleteSwitch";
            text = "File Delete feature is not available";
        } else {
            key = "fileWriteSwitch";
            text = "File Write feature is not available";
        }
        // The switch is tested before any expansion, so the tags in the data, path and arguments
        // of a disabled action do not run.
        if (!SwitchAllows(request_, key)) {
            request_->ReportError(kFeatureDisabled, text);
            return;
        }
        request_->ExpandMetaTags(&data_, {.displayText = 1});
        request_->ExpandMetaTags(&path_, {.displayText = 1});
    }
    // Done after expansion, so quotes that came out of a tag are handled as well.
    path_.Unquote();
    if (path_.IsEmpty()) {
        if (request_ != nullptr) {
            request_->ReportError(kFileNoPath);
        }
        return;
    }
    if (request_ != nullptr) {
        request_->ResolveAppFilePath(path_);
    }
    // PreparePath may rewrite path_, so the path as it was asked for is kept for the error report
    // and for the filename variable of a refused action.
    const CText given(path_);
    const bool allowed = !path_.IsEmpty() && PreparePath();
    // The variable is set before the refusal is acted on, so it receives a value either way: the
    // confined path when allowed, else the path as given.
    if (request_ != nullptr && !fileSpec_->GetFilenameVariable().IsEmpty()) {
        CText name(fileSpec_->GetFilenameVariable());
        request_->ExpandMetaTags(&name, {.displayText = 1});
        if (TServerContext* server = request_->GetServerContext()) {
            server->AssignVariable(request_, name, CText("local"), allowed ? path_ : given,
                                   nullptr);
        }
    }
    if (!allowed) {
        if (request_ != nullptr) {
            request_->ReportError(kFileBadPath, given.IsEmpty() ? &fileSpec_->GetPath() : &given);
        }
        return;
    }
    // Expanded only after the path has passed, so a refused path leaves the arguments' tags unrun.
    for (uint32_t i = 0; i < fileSpec_->GetArgumentCount(); ++i) {
        CText argument(*fileSpec_->GetArgument(i));
        if (request_ != nullptr) {
            request_->ExpandMetaTags(&argument, {.displayText = 1});
        }
        arguments_.push_back(argument);
    }
    const std::string native = ToNativePath(AsString(path_));
    // An early answer for a file that is already there. WriteExclusive decides again when it
    // creates the file, since one may appear between the two steps.
    if (mode_ == TFileQuerySpecification::kModeExclusive && IsRegularFile(native)) {
        if (request_ != nullptr) {
            request_->ReportError(kFileExists, &path_);
        }
        return;
    }
    if ((mode_ == TFileQuerySpecification::kModeRead ||
         mode_ == TFileQuerySpecification::kModeDelete) &&
        !IsRegularFile(native)) {
        if (request_ != nullptr) {
            request_->ReportError(kFileNotFound, &path_);
        }
        return;
    }
    // From here on Execute may act. A read is done at once, so its variables are already set when
    // Execute is called.
    prepared_ = true;
    if (mode_ == TFileQuerySpecification::kModeRead) {
        Read();
    }
}

// Fills variables from the file as the template directs. With "[%V]%X(%V)" and a file holding
// "x[one]-(two)", it skips past "[", captures "one" up to "]", drops "-" up to "(" and captures
// "two" up to ")". A segment made of numbers, such as "%10.5", takes bytes by position instead.
void TFileQueryGenerator::Read() {
    traceText_.Clear();
    const std::string native = ToNativePath(AsString(path_));
    FILE* file = std::fopen(native.c_str(), "rb");
    if (file == nullptr) {
        // Saved at once, because later calls may change errno.
        const int error = errno;
        prepared_ = false;
        ReportSystemFailure(request_, error);
        return;
    }
    // Closes the file on every way out, exceptions included.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, &std::fclose);
    uint64_t fileSize = 0;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t end = ftello(file);
        // A failed position query gives a negative number, which counts as an empty file.
        fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::rewind(file);

    const std::string templ = AsString(data_);
    std::string capture;
    uint32_t next = 0;
    bool previousDelimited = false;
    size_t literalStart = 0;
    size_t at = 0;
    try {
        while (true) {
            const size_t percent = templ.find('%', at);
            if (percent == std::string::npos) {
                break;
            }
            const char kind = percent + 1 < templ.size() ? templ[percent + 1] : '\0';
            bool keep = true;
            if (kind == 'V' || kind == 'v' || kind == 'X' || kind == 'x') {
                // An X segment reads like a V segment, but its bytes are dropped and it uses up no
                // argument.
                keep = kind == 'V' || kind == 'v';
                const std::string startMarker = templ.substr(literalStart, percent - literalStart);
                // The end marker runs to the next percent sign or to the end of the template. With
                // nothing in between it is empty, and the capture then takes the rest of the file.
                size_t markerEnd = templ.find('%', percent + 2);
                if (markerEnd == std::string::npos) {
                    markerEnd = templ.size();
                }
                const std::string endMarker = templ.substr(percent + 2, markerEnd - percent - 2);
                capture.clear();
                bool found = true;
                // After a delimited segment the file already stands behind that segment's end
                // marker, which is also this one's start, so there is nothing to search for.
                if (!previousDelimited) {
                    found = SkipPast(file, startMarker);
                }
                // When the start marker is missing the capture stays empty, and a kept segment
                // still assigns that empty value.
                if (found) {
                    BeginLongWait(fileSize);
                    CollectUntil(file, endMarker, fileSize, &capture);
                }
                previousDelimited = true;
                at = markerEnd;
                literalStart = markerEnd;
            } else {
                uint64_t offset = 0;
                uint64_t length = 0;
                if (ParseRange(templ, percent + 1, fileSize, &offset, &length)) {
                    capture.clear();
                    // Cuts the range to what the file holds: with 100 bytes, offset 90 and length
                    // 50 leave 10, and an offset of 200 leaves 0. The inner minimum keeps the
                    // subtraction from wrapping below zero.
                    length = std::min(length, fileSize - std::min(offset, fileSize));
                    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && length > 0) {
                        BeginLongWait(length);
                        capture.resize(length);
                        // The second resize drops the unused room when fewer bytes arrive than
                        // were asked for.
                        capture.resize(std::fread(capture.data(), 1, length, file));
                    }
                }
                size_t end = percent + 1;
                while (end < templ.size() && IsRangeChar(templ[end])) {
                    ++end;
                }
                // A range jumps to an absolute position, so a delimited segment after it must
                // search for its start marker again, from where the range left the file.
                previousDelimited = false;
                at = end;
                literalStart = end;
            }
            if (keep && fileSpec_->GetArgumentCount() > 0 && !arguments_.empty()) {
                if (!Assign(next, capture)) {
                    break;
                }
                // The last argument is reused once the others are taken: with two arguments and
                // three kept segments, the third value replaces the second in the same variable.
                if (next + 1 < arguments_.size()) {
                    ++next;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // A capture that cannot be held is an error, never an empty value passed as read.
        if (request_ != nullptr) {
            CText detail(path_);
            detail.AppendString(": not enough memory for the value");
            request_->ReportError(kFileOpenFailed, &detail);
        }
        prepared_ = false;
    }
    EndLongWait();
}

// An argument is a variable name followed by settings. "list ROWS=2 COLS=2" stores a two by two
// array in list, in the local scope; without ROWS and COLS the bytes are stored as plain text.
bool TFileQueryGenerator::Assign(uint32_t index, const std::string& capture) {
    if (request_ == nullptr || index >= arguments_.size()) {
        return true;
    }
    TServerContext* server = request_->GetServerContext();
    const std::string text = AsString(arguments_[index]);
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || server == nullptr) {
        return true;
    }
    size_t end = text.find_first_of(" \t", start);
    if (end == std::string::npos) {
        end = text.size();
    }
    std::string nameText = text.substr(start, std::min(end - start, kNameRoom));
    // Settings are looked up in an upper-cased copy so that their keys match in any case; the name
    // comes from the original text and keeps its case.
    std::string upper = text;
    for (char& c : upper) {
        c = AsciiToUpper(c);
    }
    const uint32_t rows = SettingNumber(upper, "ROWS");
    const uint32_t columns = SettingNumber(upper, "COLS");
    std::string scopeText = SettingValue(upper, "SCOPE", kSettingRoom);
    if (scopeText.empty()) {
        scopeText = "local";
    }
    const std::string rowDelim = SettingValue(upper, "RDELIM", kSettingRoom);
    const std::string columnDelim = SettingValue(upper, "CDELIM", kSettingRoom);
    // Text lengths are 32-bit, so a larger capture would be cut by the casts below. Read catches
    // this exception and reports it like memory that ran out.
    if (capture.size() >= UINT32_MAX - 1) {
        throw std::bad_alloc();
    }
    const CText name(nameText.c_str());
    const CText scope(scopeText.c_str());
    std::string shown;
    if (rows != 0 || columns != 0) {
        // The trace shows the array as the tag that describes it; the array itself is built
        // from the bytes directly, so nothing in the file runs as a tag.
        shown = "<@ARRAY";
        if (rows != 0) {
            shown += " ROWS=" + std::to_string(rows);
        }
        if (columns != 0) {
            shown += " COLS=" + std::to_string(columns);
        }
        if (!capture.empty()) {
            shown += " VALUE=\"" + capture + "\"";
        }
        if (!rowDelim.empty()) {
            shown += " RDELIM=" + rowDelim;
        }
        if (!columnDelim.empty()) {
            shown += " CDELIM=" + columnDelim;
        }
        shown += ">";
        StoreArray(name, scope, capture, rows, columns, CText(rowDelim.c_str()),
                   CText(columnDelim.c_str()));
    } else {
        server->AssignBytes(request_, name, scope, capture.data(),
                            static_cast<uint32_t>(capture.size()), nullptr);
        shown = "\"" + capture + "\"";
    }
    const std::string trace =
        "<@ASSIGN NAME=" + nameText + " VALUE=" + shown + " SCOPE=" + scopeText + ">";
    // Each call replaces the trace, so after a read GetText shows the last assignment.
    if (trace.size() >= UINT32_MAX - 1 ||
        !traceText_.AssignBytes(trace.data(), static_cast<uint32_t>(trace.size()))) {
        throw std::bad_alloc();
    }
    return true;
}

bool TFileQueryGenerator::StoreArray(const CText& name, const CText& scope,
                                     const std::string& capture, uint32_t rows, uint32_t columns,
                                     CText rowDelim, CText columnDelim) {
    // A delimiter named in the argument wins, then the variable's value, then ";" for rows and ","
    // for columns.
    if (rowDelim.IsEmpty()) {
        GetVariableText(request_, "RDelim", "", &rowDelim, 0);
        if (rowDelim.IsEmpty()) {
            rowDelim.AssignString(";");
        }
    }
    if (columnDelim.IsEmpty()) {
        GetVariableText(request_, "CDelim", "", &columnDelim, 0);
        if (columnDelim.IsEmpty()) {
            columnDelim.AssignString(",");
        }
    }
    std::vector<std::vector<std::string>> cells;
    if (!capture.empty()) {
        for (const std::string& row : SplitAt(capture, AsString(rowDelim))) {
            cells.push_back(SplitAt(row, AsString(columnDelim)));
        }
        // Sizes that were not given come from the data: "1,2;3,4" gives two rows and, from the
        // first of them, two columns.
        if (rows == 0) {
            rows = static_cast<uint32_t>(cells.size());
        }
        if (columns == 0) {
            columns = static_cast<uint32_t>(cells.front().size());
        }
        // The data must fill the array exactly. "1,2;3" fails, since its second row has one cell
        // where the first has two.
        bool consistent = cells.size() == rows;
        for (const auto& row : cells) {
            consistent = consistent && row.size() == columns;
        }
        if (!consistent) {
            const CText detail(capture.c_str());
            request_->ReportError(-612, &detail);
            return false;
        }
    }
    // Reached with a zero when the capture is empty and the argument gave only one of the two
    // sizes, as there is no data to take the other from.
    if (rows == 0 || columns == 0) {
        const CText detail("0");
        request_->ReportError(-611, &detail);
        return false;
    }
    std::unique_ptr<Array> array = MakeResultArray(request_, rows, columns);
    if (!array) {
        return false;
    }
    // Array elements count from 1, the split pieces from 0. An empty capture has no cells, so the
    // array is stored as it was made.
    for (uint32_t r = 0; r < cells.size(); ++r) {
        for (uint32_t c = 0; c < cells[r].size(); ++c) {
            const std::string& cell = cells[r][c];
            if (array->SetElement(r + 1, c + 1, cell.data(), static_cast<uint32_t>(cell.size())) !=
                Array::kStored) {
                request_->ReportError(kArrayRangeError);
                return false;
            }
        }
    }
    // The unique_ptr keeps ownership through this call and frees the array on return.
    return request_->GetServerContext()->StoreVariable(request_, name, scope, array.get(),
                                                       nullptr) == 0;
}

int16_t TFileQueryGenerator::Execute() {
    if (path_.IsEmpty()) {
        return 0;
    }
    // Generate has already done the read, so nothing is left to run.
    if (mode_ == TFileQuerySpecification::kModeRead) {
        return 0;
    }
    // Generate refused the path, found the file missing or (for 'e') present: nothing runs.
    if (!prepared_) {
        return kDataSourceGeneralError;
    }
    int16_t result = kDataSourceGeneralError;
    switch (mode_) {
        case TFileQuerySpecification::kModeDelete:
            if (std::remove(ToNativePath(AsString(path_)).c_str()) == 0) {
                return 0;
            }
            if (request_ != nullptr) {
                request_->ReportError(kFileBadPath);
            }
            return kDataSourceGeneralError;
        case TFileQuerySpecification::kModeOverwrite:
            BeginLongWait(data_.GetCharCount());
            result = WriteReplacing();
            break;
        case TFileQuerySpecification::kModeExclusive:
            BeginLongWait(data_.GetCharCount());
            result = WriteExclusive();
            break;
        case TFileQuerySpecification::kModeAppend:
            BeginLongWait(data_.GetCharCount());
            result = Append();
            break;
        default:
            return kDataSourceGeneralError;
    }
    EndLongWait();
    return result;
}

namespace {

// A write may take only part of the bytes: if 4096 of 5000 go out, the loop continues with the
// other 904. An interrupted call is repeated, and one that writes nothing counts as a failure so
// that the loop cannot spin.
bool WriteWhole(int handle, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(handle, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

// Writes the new content to a temporary file beside the target and then renames it over the
// target. Until the rename the old file is untouched, so a failed write leaves it whole.
int16_t TFileQueryGenerator::WriteReplacing() {
    const std::string native = ToNativePath(AsString(path_));
    // mkstemp replaces the six X characters in this string with the name it chose. Being in the
    // target's folder keeps the file on the same file system, which rename needs.
    std::string temporary = native + ".XXXXXX";
    const int handle = mkstemp(temporary.data());
    if (handle < 0) {
        if (request_ != nullptr) {
            request_->ReportError(kFileOpenFailed);
        }
        return kDataSourceGeneralError;
    }
    // The new file keeps the old one's permissions, or gets those a plain create would give.
    struct stat old {};
    if (stat(native.c_str(), &old) == 0) {
        fchmod(handle, old.st_mode & 07777);
    } else {
        // The mask can be read only by setting it, hence the second call that puts it back. A mask
        // of 022 gives 0644. Without this step the file would keep mkstemp's owner-only
        // permissions.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(handle, 0666 & ~mask);
    }
    int error = 0;
    if (!WriteWhole(handle, data_.GetString(), data_.GetCharCount())) {
        error = errno != 0 ? errno : EIO;
    }
    // The file is closed even after a failed write. A late write error can show up here, but the
    // first error is the one kept.
    if (close(handle) != 0 && error == 0) {
        error = errno;
    }
    // A folder of the file's name refuses the rename.
    if (error == 0 && std::rename(temporary.c_str(), native.c_str()) != 0) {
        error = errno;
    }
    if (error == 0) {
        return 0;
    }
    unlink(temporary.c_str());
    ReportSystemFailure(request_, error);
    return kDataSourceGeneralError;
}

int16_t TFileQueryGenerator::WriteExclusive() {
    const std::string native = ToNativePath(AsString(path_));
    // O_EXCL makes the check and the creation one step, so the open fails if anything has taken
    // the name since Generate looked.
    const int handle = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) {
        if (request_ != nullptr) {
            if (errno == EEXIST) {
                request_->ReportError(kFileExists, &path_);
            } else {
                request_->ReportError(kFileOpenFailed);
            }
        }
        return kDataSourceGeneralError;
    }
    const bool written = WriteWhole(handle, data_.GetString(), data_.GetCharCount());
    const bool closed = close(handle) == 0;
    if (!written || !closed) {
        // The file is this write's own: a half-written one goes.
        unlink(native.c_str());
        return kDataSourceGeneralError;
    }
    return 0;
}

int16_t TFileQueryGenerator::Append() {
    const std::string native = ToNativePath(AsString(path_));
    // O_APPEND puts each write at the file's current end, and O_CREAT lets the first append create
    // the file.
    const int handle = open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (handle < 0) {
        if (request_ != nullptr) {
            request_->ReportError(kFileOpenFailed);
        }
        return kDataSourceGeneralError;
    }
    struct stat before {};
    // The size must be taken before the first byte is written, as it is the length a short append
    // is cut back to. If it cannot be read, nothing is cut.
    const bool sized = fstat(handle, &before) == 0;
    const bool written = WriteWhole(handle, data_.GetString(), data_.GetCharCount());
    if (!written && sized) {
        // A short append is taken back, so the file holds either all of the text or none.
        if (ftruncate(handle, before.st_size) != 0) {
            close(handle);
            return kDataSourceGeneralError;
        }
    }
    const bool closed = close(handle) == 0;
    return written && closed ? 0 : kDataSourceGeneralError;
}

// Replaces the text it is given. For a write it shows the expanded data, and for a read the trace
// of the last assignment, since data_ then holds the template.
void TFileQueryGenerator::GetText(CText* out) {
    if (out == nullptr) {
        return;
    }
    switch (mode_) {
        case TFileQuerySpecification::kModeRead:
            out->AssignText(traceText_);
            out->AppendString(" (read from file: ");
            out->AppendText(path_);
            out->AppendString(")");
            break;
        case TFileQuerySpecification::kModeOverwrite:
            out->AssignText(data_);
            out->AppendString(" (write to file: ");
            out->AppendText(path_);
            out->AppendString(")");
            break;
        case TFileQuerySpecification::kModeAppend:
            out->AssignText(data_);
            out->AppendString(" (append to file: ");
            out->AppendText(path_);
            out->AppendString(")");
            break;
        case TFileQuerySpecification::kModeDelete:
            out->AssignString("delete: ");
            out->AppendText(path_);
            break;
        default:
            break;
    }
}
