/*
 * Carries one request's state and services: tag expansion, errors, trace lines, arguments, timers,
 * scope keys, date formats, variables, includes and the frames saved around nested calls. The
 * public expansion calls meet in ExpandCore, which runs a handler for a tag, encodes what it wrote
 * and assembles the page in a string; headers, date pictures, virtual paths and the user key are
 * expanded by the same route. Errors gather in one list through AddError, which also feeds the
 * trace, and stopOnError_ lets that list end an expansion. Work outside the request goes through
 * serverContext_, which may be null, so methods test it and fall back to a default or an error
 * code. SaveCallFrame and RestoreCallFrame belong together: the first sets state aside and the
 * second consumes the frame.
 */
#include "engine/query_thread.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/builtin_tags.h"
#include "engine/calc_evaluator.h"
#include "engine/connection_pool.h"
#include "engine/encoders.h"
#include "engine/file_stack.h"
#include "engine/loop_cells.h"
#include "engine/monotonic_clock.h"
#include "engine/object_pointer_text.h"
#include "engine/server_context.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "model/query_specification.h"

namespace {

// Shared by the whole process and loaded again for each dispatched tag, so a newly set handler
// takes effect even within expansions that are already running.
std::atomic<CustomTagHandler> gUnmappedTagHandler{nullptr};

// Nested expansions a request may have open at once.
constexpr int32_t kMaxExpandDepth = 100;

}  // namespace

// The texts an expansion fills for each tag, kept per depth from one expansion to the next.
struct TExpandScratch {
    // Filled by the tag's handler through TagCall::output, then encoded in place unless it can go
    // HTML encoded straight into the sink.
    CText output;
    // A handler may name an encoding here. It is cleared before each tag and counts when the tag's
    // own ENCODING is missing or blank.
    CText fallbackEncoding;
    CText attribute;
};

namespace {

// An expansion's output text larger than this is given back when the expansion ends.
constexpr uint32_t kKeptOutputRoom = 64 * 1024;

// The room of the texts built in fixed buffers: 255 bytes, 254 characters.
constexpr uint32_t kLineRoom = 254;

// Counts from the front: a line of 300 characters cut to 254 loses its last 46, and a shorter one
// is not touched.
void CutTo(CText* text, uint32_t characters) {
    if (text->GetCharCount() > characters) {
        text->KeepMid(0, characters);
    }
}

// An empty text is compared as "", so the result does not depend on what GetString returns for it.
bool EqualsNoCase(const CText& text, const char* literal) {
    return AsciiCompareNoCase(text.IsEmpty() ? "" : text.GetString(), literal) == 0;
}

// Makes the text begin with "/" (an empty text becomes "/").
void PrefixSlash(CText* text) {
    // "docs/a" becomes "/docs/a", while "/docs" stays as it is and does not get a second slash.
    if (!text->IsEmpty() && text->GetString()[0] == '/') {
        return;
    }
    CText slashed("/");
    slashed.AppendText(*text);
    text->AssignText(slashed);
}

// Encodes an expanded tag's output by the name of its encoding.
void EncodeOutput(TQueryThread* request, CText* output, const CText& encoding, bool early,
                  int32_t displayText, bool tagHtml, bool tagSql) {
    // The encoder works on output itself, so calling Encode twice runs the second pass over the
    // result of the first.
    TEncodeDecode encoder(output);
    // The request decides whether backslashes count as escapes in its SQL; both places below that
    // encode for SQL use this one choice.
    const int32_t sqlKind = request->GetSqlBackslashEscapes() ? kEncodeSqlBackslash : kEncodeSql;
    if (encoding.IsEmpty()) {
        // No name matches the empty text: only the tag's own two flags count.
        if (tagSql) {
            // SQL wins when both flags are set; the text is not encoded twice.
            encoder.Encode(sqlKind);
        } else if (tagHtml) {
            encoder.Encode(kEncodeHtml);
        }
        return;
    }
    // A recognised name replaces the tag's flags: with URL or NONE, neither tagSql nor tagHtml
    // adds anything. A name that matches nothing falls through to the flags, so an unknown name
    // with tagHtml set still gives HTML encoding.
    if (EqualsNoCase(encoding, "URL")) {
        encoder.Encode(kEncodeUrl);
    } else if (EqualsNoCase(encoding, "METAHTML")) {
        // The output is expanded as a text of its own, one level deeper. It can hit the depth
        // bound there, which is why ExpandCore tests expandTooDeep_ after this function returns.
        request->ExpandMetaTags(output,
                                {.early = early, .encodeSql = tagSql, .displayText = displayText});
    } else if (EqualsNoCase(encoding, "MULTILINEHTML")) {
        encoder.Encode(kEncodeLineBreaks);
    } else if (EqualsNoCase(encoding, "NONE")) {
        // unchanged
    } else if (EqualsNoCase(encoding, "MULTILINE")) {
        // HTML encoding has to come first. In the other order it would also encode whatever the
        // line break pass had put in.
        encoder.Encode(kEncodeHtml);
        encoder.Encode(kEncodeLineBreaks);
    } else if (EqualsNoCase(encoding, "JAVASCRIPT")) {
        encoder.Encode(kEncodeJavaScript);
    } else if (EqualsNoCase(encoding, "CDATA")) {
        encoder.Encode(kEncodeCData);
    } else if (EqualsNoCase(encoding, "SQL") || tagSql) {
        // The SQL flag is tested before the HTML flag here as well, so the order agrees with the
        // branch for an empty name.
        encoder.Encode(sqlKind);
    } else if (tagHtml) {
        encoder.Encode(kEncodeHtml);
    }
}

// An array variable as the calculator reads it.
class CalcArrayView : public CalcVariable {
public:
    // Takes ownership of the variable, which must not be null: GetKind and AsArray use it without
    // a test. RequestCalcServices checks for null before it builds a view.
    explicit CalcArrayView(std::unique_ptr<Variable> variable) : variable_(std::move(variable)) {}
    int32_t GetKind() const override { return variable_->GetKind(); }
    // A variable that is not an array shows itself as zero rows by zero columns, with null data of
    // length 0, so the calculator can ask for its size without knowing its kind.
    uint32_t GetRowCount() const override { return AsArray() ? AsArray()->GetRows() : 0; }
    uint32_t GetColumnCount() const override { return AsArray() ? AsArray()->GetColumns() : 0; }
    const char* GetElementData(uint32_t row, uint32_t column) const override {
        return AsArray() ? AsArray()->GetElementData(row, column) : nullptr;
    }
    uint32_t GetElementLength(uint32_t row, uint32_t column) const override {
        return AsArray() ? AsArray()->GetElementLength(row, column) : 0;
    }

private:
    // The kind is tested before the cast, since a static_cast does no check of its own.
    const Array* AsArray() const {
        return variable_->GetKind() == Variable::kKindArray
                   ? static_cast<const Array*>(variable_.get())
                   : nullptr;
    }
    std::unique_ptr<Variable> variable_;
};

// The request's services as the calculator asks for them.
class RequestCalcServices : public CalcRequest {
public:
    // Keeps a plain pointer to the request, so it must not outlive it.
    explicit RequestCalcServices(TQueryThread* request) : request_(request) {}
    std::unique_ptr<CalcVariable> GetObjectByReference(const CText& reference) override {
        // The request hands over a variable the caller owns; from here the view holds it and frees
        // it when the calculator lets go.
        std::unique_ptr<Variable> variable(request_->GetObjectByReference(reference));
        if (!variable) {
            return nullptr;
        }
        return std::make_unique<CalcArrayView>(std::move(variable));
    }
    void ReportError(int16_t number, const char* text) override {
        request_->ReportError(static_cast<int32_t>(number), text);
    }

private:
    TQueryThread* request_;
};

}  // namespace

// Returns the handler that was set before, so a caller can put it back later. The exchange is one
// atomic step, so two threads setting handlers cannot both get the same previous one.
CustomTagHandler SetUnmappedTagHandler(CustomTagHandler handler) {
    return gUnmappedTagHandler.exchange(handler);
}

TQueryThread::TQueryThread(TServerContext* serverContext) : serverContext_(serverContext) {
    // The same default that SetStartRowText falls back to for an empty text.
    startRowText_.AssignString("1");
    // WriteDebugLine measures the milliseconds of its trace rows from this timer, so it must exist
    // before the first line is written.
    StartTimer(CText("ELAPSED"));
    InstallClassFileRequestFinder();
    NoteStartSequence();
}

void TQueryThread::NoteStartSequence() {
    // The number is drawn from the request store's own counter; without a store startSequence_
    // keeps its initial value.
    if (serverContext_ != nullptr && serverContext_->requestStore != nullptr) {
        startSequence_ = serverContext_->requestStore->NextSequence();
    }
}

// Defined here because TExpandScratch is complete only in this source: the unique_ptrs in
// expandOutputs_ need the full type to delete it.
TQueryThread::~TQueryThread() = default;

void TQueryThread::OnWait(int32_t) {}

void TQueryThread::OnConnectRetry(int32_t) {}

void TQueryThread::RunClassMethod(void*, void*) {}

// Discards the header. SendHttpHeaderOnce counts it as sent after this call all the same.
void TQueryThread::WriteHeader(const char*) {}

void TQueryThread::GetScriptPath(CText* out) {
    if (out != nullptr) {
        out->Clear();
    }
}

void TQueryThread::PrepareInclude() {}

// Without a server the path is left as it is and counts as resolved, with 0. ResolveVirtualPath
// answers -1 in that situation.
int32_t TQueryThread::ResolvePath(CText* path) {
    if (path == nullptr) {
        return -1;
    }
    return serverContext_ != nullptr ? serverContext_->ResolvePath(path, this) : 0;
}

void TQueryThread::SettleDomainKey() {}

bool TQueryThread::HasFileSource() {
    return false;
}

// Has no source to offer, so it sets both results to null and zero; a caller that looks at them
// after false finds no stale buffer.
bool TQueryThread::ReadFileSource(const char*, uint8_t** buffer, uint32_t* size) {
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    if (size != nullptr) {
        *size = 0;
    }
    return false;
}

uint32_t TQueryThread::GetFileSourceStamp() {
    return 0;
}

// FormatNow takes its time from here and not from the system directly, so this is the one place
// that sets the clock for formatted dates.
std::time_t TQueryThread::GetCurrentTime() {
    return std::time(nullptr);
}

// --- Expansion ---

void TQueryThread::ExpandMetaTags(CText& text, const TExpandOptions& options) {
    ExpandMetaTags(&text, options);
}

void TQueryThread::ExpandMetaTags(CText* text, const TExpandOptions& options) {
    if (text == nullptr || text->IsEmpty()) {
        return;
    }
    // Only a replaced result has to be copied back. For kUnchanged the text already is the result,
    // and for kCleared ExpandCore has emptied it.
    std::string assembled;
    if (ExpandCore(text, options, &assembled, nullptr) == ExpandResult::kReplaced) {
        text->AssignBytes(assembled.data(), static_cast<uint32_t>(assembled.size()));
    }
}

void TQueryThread::ExpandMetaTagsAppend(CText* text, const TExpandOptions& options,
                                        std::string* out, CTagScanCache* cache) {
    // An empty text adds nothing, and out keeps what it held.
    if (text == nullptr || out == nullptr || text->IsEmpty()) {
        return;
    }
    // ExpandCore leaves the sink alone when no tag was replaced, so the text has to be added here.
    // After kCleared nothing is added, and the sink is back at its earlier length.
    if (ExpandCore(text, options, out, cache) == ExpandResult::kUnchanged) {
        out->append(text->GetString(), text->GetCharCount());
    }
}

// Walks the tags from left to right and moves text into the sink piece by piece, with copied
// marking how far it has come. For a tag at offset 2 with length 4 in a text of 8 characters, the
// sink gets characters 0 and 1, then the encoded output; copied becomes 6, and the last two
// characters follow after the loop. What the sink held on entry is kept in every outcome, so
// callers can append to a growing page.
TQueryThread::ExpandResult TQueryThread::ExpandCore(CText* text, const TExpandOptions& options,
                                                    std::string* sink, CTagScanCache* cache) {
    // Handlers and METAHTML outputs expand again from inside an expansion; a value that expands
    // to itself would recurse until the stack ran out. Past the bound the request gets one error
    // and every open expansion empties its text, as stopOnError does, so that a value that
    // doubles itself costs no more than one that repeats.
    if (expandTooDeep_ || expandDepth_ >= kMaxExpandDepth) {
        // The flag is set before the error is reported, so an expansion started by the reporting
        // itself would return at once and the error is not reported a second time.
        if (!expandTooDeep_) {
            expandTooDeep_ = true;
            ReportError(-20);
        }
        text->Clear();
        return ExpandResult::kCleared;
    }
    // Counts this expansion for as long as it runs, whichever return it leaves by. With the bound
    // at 100, the hundredth nested expansion still runs and the next is refused. When the
    // outermost one ends, the flag is reset, so a later expansion in the same request starts
    // afresh.
    struct DepthGuard {
        TQueryThread* request;
        explicit DepthGuard(TQueryThread* r) : request(r) { ++request->expandDepth_; }
        ~DepthGuard() {
            if (--request->expandDepth_ == 0) {
                request->expandTooDeep_ = false;
            }
        }
    } depthGuard(this);
    const bool early = options.early;
    const bool encodeHtml = options.encodeHtml;
    const bool encodeSql = options.encodeSql;
    // In the text's own positions: the text is not changed by the replacements, so the limit
    // stays where the caller put it.
    const uint32_t limit = options.limit;
    // Shared by every tag of this expansion: a handler's change holds for the tags after it.
    int32_t displayText = options.displayText;
    // The expanded text is assembled in the sink rather than by replacing each tag in the text:
    // a replacement in place moves the whole rest of the page, which makes a page with many tags
    // cost the square of its size. The text keeps the page as written up to each tag, so the
    // handlers still read and change the text from their tag on.
    const size_t base = sink->size();
    uint32_t copied = 0;  // text before this offset is in the sink
    // Each depth keeps its output text from one expansion to the next: a loop expands its body
    // once per pass, and a fresh text would be allocated every time.
    if (expandOutputs_.size() < static_cast<size_t>(expandDepth_)) {
        // The vector holds pointers, so when a nested expansion makes it grow, the scratch objects
        // stay where they are and the references held by outer expansions remain valid.
        expandOutputs_.resize(static_cast<size_t>(expandDepth_));
    }
    // Depth 1 uses entry 0. This reference points into the vector itself, which a nested expansion
    // may reallocate, so it must not be used once handlers have run; the three references below
    // point into the scratch object and may be.
    std::unique_ptr<TExpandScratch>& slot = expandOutputs_[static_cast<size_t>(expandDepth_) - 1];
    if (!slot) {
        slot = std::make_unique<TExpandScratch>();
    }
    CText& output = slot->output;
    CText& fallbackEncoding = slot->fallbackEncoding;
    CText& attribute = slot->attribute;
    struct OutputTrim {
        CText& output;
        // Runs on each way out of the function. Handing back a large buffer here costs the next
        // expansion at this depth one allocation.
        ~OutputTrim() {
            // A large output is not kept for the rest of the request.
            if (output.GetCapacity() > kKeptOutputRoom) {
                output.Free();
            }
        }
    } outputTrim{output};
    static const CText noEncoding;
    CTagIterator tags(text);
    // The cache may be null, which is what ExpandMetaTags passes; the tags are then looked up by
    // name each time.
    tags.UseScanCache(cache);
    const TagHandlerMap& map = GetTagHandlerMap();
    // Stored with a memo and passed again when it is read, so a handler remembered under another
    // state of the map is not taken for a current one.
    const uint64_t mapGeneration = cache != nullptr ? GetTagHandlerMapGeneration() : 0;
    while (tags.Next()) {
        // The start of the tag decides: with a limit of 10, a tag at 9 is expanded whole even if
        // it runs past 10, and a tag at 10 ends the loop.
        if (limit != kNoExpandLimit && tags.GetPosition() >= limit) {
            break;
        }
        // Fresh copies for each tag: a handler may switch the encoding of its own output through
        // the TagCall without touching the tags after it, unlike displayText.
        bool tagHtml = encodeHtml;
        bool tagSql = encodeSql;
        fallbackEncoding.Clear();
        TagCall call;
        call.early = early;
        call.output = &output;
        call.tags = &tags;
        call.htmlEncode = &tagHtml;
        call.displayText = &displayText;
        call.sqlEncode = &tagSql;
        call.request = this;
        // A tag that came through the scan cache keeps its handler there: the passes of a loop
        // look each name up once. Taken before the call, which may move the scanner.
        TagHandler handler = nullptr;
        CTagScanCache::Memo memo = nullptr;
        int64_t plainColumn = -1;  // the column of a @COL that only reads a cell, else -1
        if (tags.GetTagMemo(mapGeneration, &memo, &plainColumn)) {
            // The memo was made from a TagHandler and is cast back to the same type before it is
            // called, which is what the language requires of converted function pointers.
            handler = reinterpret_cast<TagHandler>(memo);
        } else {
            handler = FindTagHandler(map, tags.GetTagName());
            if (cache != nullptr) {
                uint32_t column = 0;
                // A column tag qualifies for the short path when it has no ENCODING attribute and
                // ReadPlainColumnTag accepts the rest. GetAttribute gets no output text here,
                // since only the presence of the attribute matters.
                if (handler == ColTagHandler &&
                    !tags.GetAttribute("ENCODING", 8, 0, nullptr, true) &&
                    ReadPlainColumnTag(tags, &column)) {
                    plainColumn = column;
                }
                // Both answers are stored, the handler and the column or -1, so later passes
                // repeat neither the name lookup nor the attribute checks.
                tags.SetTagMemo(mapGeneration, reinterpret_cast<CTagScanCache::Memo>(handler),
                                plainColumn);
            }
        }
        // Such a @COL in an array loop is the cell as it lies, encoded straight into the sink:
        // what its handler and the encoding below would make of it, without the two copies.
        const char* cell = nullptr;
        uint32_t cellLength = 0;
        // The short path also needs a normal pass without SQL encoding and a current loop that
        // yields an array cell. The column is remembered across passes, but the cell is looked up
        // each time because it changes with the row.
        const bool cellDirect =
            plainColumn >= 0 && !early && !encodeSql &&
            FindLoopArrayCell(this, static_cast<uint32_t>(plainColumn), &cell, &cellLength);
        // When the cell was found, the handler is not called at all.
        const bool replace =
            cellDirect || DispatchFoundTag(handler, call, encodeHtml, encodeSql,
                                           gUnmappedTagHandler.load(), &fallbackEncoding);
        // Tested after each tag, replaced or not. The sink is cut back to its length on entry, so
        // the caller's earlier output survives while this expansion's part is dropped.
        if ((stopOnError_ && GetErrorCount() > 0) || expandTooDeep_) {
            text->Clear();
            sink->resize(base);
            return ExpandResult::kCleared;
        }
        // A handler that cut the text before its tag dropped what was expanded before it.
        const uint32_t start = tags.GetPosition();
        if (start < copied) {
            sink->resize(base);
            copied = 0;
        }
        // The tag stays in the text as written. Since copied does not move, it reaches the sink
        // together with the next stretch of plain text.
        if (!replace) {
            continue;
        }
        if (cellDirect) {
            // The end is held to the text's length, so that neither copied nor the scanner is set
            // past it.
            const uint32_t end = std::min(start + tags.GetTagLength(), text->GetCharCount());
            sink->append(TextOrEmpty(*text) + copied, start - copied);
            if (encodeHtml) {
                AppendHtmlEncoded(sink, cell, cellLength);
            } else if (cellLength > 0) {
                sink->append(cell, cellLength);
            }
            copied = end;
            // Scanning goes on behind the tag. The cell went to the sink and not into the text, so
            // tags inside the cell's value are not expanded.
            tags.Reset(end);
            continue;
        }
        // At most 62 characters of the ENCODING attribute, else of the handler's default.
        const CText* encoding = &noEncoding;
        if (tags.GetAttribute("ENCODING", 8, 0, &attribute, true)) {
            // Blanks are trimmed on both sides before the cut, so they do not use up the 62
            // characters, and an ENCODING of blanks alone becomes empty and leaves the choice to
            // the handler's default.
            attribute.TrimWhitespace(true);
            attribute.TrimWhitespace(false);
            CutTo(&attribute, 62);
            encoding = &attribute;
        }
        if (encoding->IsEmpty() && !fallbackEncoding.IsEmpty()) {
            CutTo(&fallbackEncoding, 62);
            encoding = &fallbackEncoding;
        }
        // A handler may have shortened the text behind its tag, so the tag's length is limited to
        // what is left.
        const uint32_t end = std::min(start + tags.GetTagLength(), text->GetCharCount());
        sink->append(TextOrEmpty(*text) + copied, start - copied);
        // With no output the tag simply disappears: the text before it is already in the sink and
        // copied moves past the tag below.
        if (!output.IsEmpty()) {
            if (encoding->IsEmpty() && tagHtml && !tagSql) {
                // The common case goes straight into the sink, without an encoded copy.
                AppendHtmlEncoded(sink, output.GetString(), output.GetCharCount());
            } else {
                // Covers a named encoding, SQL, and output with no encoding at all; output is
                // changed in place and then appended.
                EncodeOutput(this, &output, *encoding, early, displayText, tagHtml, tagSql);
                // METAHTML expands inside this call and may have reached the depth bound. The
                // half-built result is then dropped just as after a handler.
                if (expandTooDeep_) {
                    text->Clear();
                    sink->resize(base);
                    return ExpandResult::kCleared;
                }
                sink->append(TextOrEmpty(output), output.GetCharCount());
            }
        }
        copied = end;
        // The output is not scanned again, so tags it contains stay as text unless METAHTML has
        // expanded them.
        tags.Reset(end);
    }
    if (copied == 0) {
        return ExpandResult::kUnchanged;  // nothing was replaced: the text is the result
    }
    // A later handler that replaced nothing may still have cut the text to less than copied. The
    // lengths are unsigned, so the subtraction below would wrap round without this.
    copied = std::min(copied, text->GetCharCount());
    sink->append(TextOrEmpty(*text) + copied, text->GetCharCount() - copied);
    return ExpandResult::kReplaced;
}

void TQueryThread::ExpandPlain(CText* text) {
    ExpandMetaTags(text, {.displayText = 1});
}

// --- Errors ---

void TQueryThread::ReportError(int32_t number, const CText* extra) {
    TErrorRecord record;
    GetServerErrorInfo(number, &record);
    // The extra text takes the place of the record's second message; the class, the numbers and
    // the first message stay as looked up for the number.
    if (extra != nullptr) {
        SetErrorText(record.message2, *extra);
    }
    AddError(record);
}

void TQueryThread::ReportError(int32_t number, const char* extra) {
    TErrorRecord record;
    GetServerErrorInfo(number, &record);
    if (extra != nullptr) {
        SetErrorText(record.message2, extra);
    }
    AddError(record);
}

// For errors whose parts the caller already has, such as a pair of numbers with two messages:
// nothing is looked up by number, and the record then goes the same way as the others.
void TQueryThread::ReportErrorRecord(int32_t errorClass, int32_t number1, int32_t number2,
                                     const char* message1, const char* message2) {
    TErrorRecord record;
    record.errorClass = errorClass;
    record.number1 = number1;
    record.number2 = number2;
    SetErrorText(record.message1, message1);
    SetErrorText(record.message2, message2);
    AddError(record);
}

// The one way into errors_ for new errors. It stamps the record with the place where the request
// stands, stores it, and then writes a log line if logging is on.
void TQueryThread::AddError(const TErrorRecord& source) {
    TErrorRecord record(source);
    if (record.number1 == -1 && serverContext_ != nullptr) {
        // Out of memory: give the caches' memory back before anything else is kept.
        serverContext_->FlushDocumentCache(this, CText());
        serverContext_->FlushIncludeCache(this, CText());
    }
    TQuerySpecification* action = GetCurrentAction();
    // Position names an action of its own right; in a container or group, or with no current
    // action, it is left empty.
    if (action != nullptr && !action->IsContainer() && !action->IsGroup()) {
        CText name;
        GetCurrentActionName(&name);
        SetErrorText(record.position, name);
    } else {
        record.position.Clear();
    }
    CText path;
    CText folder;
    GetCurrentFilePath(&path);
    GetCurrentFileFolder(&folder);
    // Takes the folder to be the front part of the path and goes by its length: with path
    // "/apps/shop.taf" and folder "/apps/" the cut is 6 and the file name is "shop.taf".
    const uint32_t cut = folder.GetCharCount();
    if (path.GetCharCount() > cut) {
        SetErrorText(record.appFileName, path.Right(path.GetCharCount() - cut));
    } else {
        record.appFileName.Clear();
    }
    SetErrorText(record.appFilePath, folder);
    // Stored before the logging test, so the list is complete at any logging level.
    errors_.Add(record);

    if (GetLoggingLevel() <= 0) {
        return;
    }
    // The bracketed word is the category that WriteDebugLine splits off for its own table cell.
    // Zero numbers and empty messages leave no gap: number1 -20 with number2 0 gives "[Error] -20
    // " and then the messages.
    CText line("[Error] ");
    if (record.number1 != 0) {
        line.AppendNumber(record.number1);
        line.AppendChar(' ');
    }
    if (record.number2 != 0) {
        line.AppendNumber(record.number2);
        line.AppendChar(' ');
    }
    if (!record.message1.IsEmpty()) {
        line.AppendText(record.message1);
        line.AppendChar(' ');
    }
    if (!record.message2.IsEmpty()) {
        line.AppendText(record.message2);
        line.AppendChar(' ');
    }
    CutTo(&line, kLineRoom);
    WriteDebugLine(line);
}

// Returns how many errors were dropped. errorsClearedFlag stays set afterwards, so it can be told
// that the list was emptied on purpose and not merely empty from the start.
int32_t TQueryThread::ClearErrors() {
    const int32_t count = static_cast<int32_t>(errors_.RemoveAll());
    pendingErrorFlag_ = false;
    errorsClearedFlag = true;
    return count;
}

bool TQueryThread::PopFirstError(TErrorRecord* out) {
    if (!errors_.GetAt(0, out)) {
        return false;
    }
    // The record was copied to the caller by GetAt, so removing it from the list does not affect
    // the copy.
    errors_.RemoveAt(0);
    return true;
}

void TQueryThread::GetFirstErrorField(const char* fieldName, CText* out) const {
    if (out == nullptr) {
        return;
    }
    // Cleared before anything is looked up, so an empty list, a null or unknown field name, or a
    // class without a name gives an empty text. The error itself stays in the list.
    out->Clear();
    const TErrorRecord* record = errors_.ElementAt(0);
    if (record == nullptr || fieldName == nullptr) {
        return;
    }
    if (AsciiCompareNoCase(fieldName, "CLASS") == 0) {
        const char* name = GetErrorClassName(record->errorClass);
        if (name != nullptr) {
            out->AssignString(name);
        }
    } else if (AsciiCompareNoCase(fieldName, "APPFILENAME") == 0) {
        out->AssignText(record->appFileName);
    } else if (AsciiCompareNoCase(fieldName, "APPFILEPATH") == 0) {
        out->AssignText(record->appFilePath);
    } else if (AsciiCompareNoCase(fieldName, "POSITION") == 0) {
        out->AssignText(record->position);
    } else if (AsciiCompareNoCase(fieldName, "MESSAGE1") == 0) {
        out->AssignText(record->message1);
    } else if (AsciiCompareNoCase(fieldName, "MESSAGE2") == 0) {
        out->AssignText(record->message2);
    } else if (AsciiCompareNoCase(fieldName, "NUMBER1") == 0) {
        out->AssignNumber(record->number1);
    } else if (AsciiCompareNoCase(fieldName, "NUMBER2") == 0) {
        out->AssignNumber(record->number2);
    }
}

// --- Trace ---

bool TQueryThread::IsDebugging() {
    // A setting of 1 or -1 decides for the whole request; any other value leaves it to the debug
    // flag of the file on top of the stack, and without a file the answer is false.
    const int32_t setting = serverContext_ != nullptr ? serverContext_->GetDebugMode(this) : 0;
    if (setting == 1) {
        return true;
    }
    if (setting == -1) {
        return false;
    }
    const TFileStackRecord* top = fileStack_ != nullptr ? fileStack_->Top() : nullptr;
    return top != nullptr && top->debugEnabled;
}

int32_t TQueryThread::GetLoggingLevel() {
    // Debugging raises the level to 3 whatever the server has configured, which also turns on the
    // warnings about missing arguments.
    if (IsDebugging()) {
        return 3;
    }
    return serverContext_ != nullptr ? serverContext_->loggingLevel.load() : 0;
}

bool TQueryThread::IsLogToResults() {
    CText value;
    ::GetVariableText(this, "logToResults", "", &value, 0);
    return EqualsNoCase(value, "true");
}

// Sends a line to two places: the server's log, by way of pendingLog_, and debugTrace_, where it
// becomes a row of an HTML table.
void TQueryThread::WriteDebugLine(const CText& line) {
    if (line.IsEmpty()) {
        return;
    }
    const bool debugging = IsDebugging();
    if (serverContext_ != nullptr) {
        CText record;
        serverContext_->FormatLogLine(&record, line, CText(), this);
        pendingLog_.AppendText(record);
        // At level 2 and above, or when debugging, the buffer is written at once. At lower levels
        // lines collect in pendingLog_, and a later call at a higher level writes them out
        // together with its own.
        if (debugging || GetLoggingLevel() > 1) {
            serverContext_->WriteLog(pendingLog_);
            pendingLog_.Clear();
        }
    }
    if (!IsLogToResults() && !debugging) {
        return;
    }
    CText copy(line);
    // Encoded before the row is built, so characters in the message cannot act as markup. The
    // positions below count in the encoded copy.
    TEncodeDecode(&copy).Encode(kEncodeHtml);
    // When memory runs low, a trace of more than 1024 characters is thrown away and the server
    // string loaded here goes into the row in place of the line.
    if (debugTrace_.GetCharCount() > 1024 && serverContext_ != nullptr &&
        serverContext_->IsMemoryLow()) {
        debugTrace_.Clear();
        LoadServerString(10001, 2, copy);
    }
    debugTrace_.AppendString("<tr>");
    const char* bytes = TextOrEmpty(copy);
    // A line that opens with a bracket is split behind the closing one: "[Error] -20 x" has it at
    // index 6, so the category is 7 characters long and the message cell gets " -20 x". Lines
    // without such a pair fill a single cell.
    const char* close = bytes[0] == '[' ? std::strchr(bytes, ']') : nullptr;
    if (close == nullptr) {
        debugTrace_.AppendString("<td colspan=2><tt>");
        debugTrace_.AppendText(copy);
    } else {
        const uint32_t categoryLength = static_cast<uint32_t>(close - bytes) + 1;
        CText category = copy.Left(categoryLength);
        // Non-breaking spaces keep a category of several words on one line in its cell.
        category.ReplaceAllExact(" ", "&nbsp;");
        uint64_t start = 0;
        GetTimer(CText("ELAPSED"), &start);
        const uint64_t now = GetCoarseTicks64();
        // SetTimer may have moved the start past the present tick; the test gives 0 then, where
        // the unsigned subtraction would wrap.
        const uint64_t elapsed = now > start ? CoarseTicksToMilliseconds(now - start) : 0;
        char cells[64];
        std::snprintf(cells, sizeof cells, "[%llu]", static_cast<unsigned long long>(elapsed));
        debugTrace_.AppendString("<td valign=top colspan=2><b><tt>");
        debugTrace_.AppendText(category);
        debugTrace_.AppendString("</tt></td><td align=right valign=top><b><tt>");
        debugTrace_.AppendString(cells);
        debugTrace_.AppendString("</tt></b></td><td valign=top><tt>");
        debugTrace_.AppendText(copy.Right(copy.GetCharCount() - categoryLength));
    }
    debugTrace_.AppendString("</tt></td></tr>\n");
}

// --- Arguments ---

void TQueryThread::AddSearchArg(const CText& name, const CText& value) {
    // Values with the same name pile up in order of arrival, and an unknown name gets its list on
    // first use. Readers that go through FirstArgValue see the oldest value.
    searchArgs_[name].push_back(value);
}

void TQueryThread::AddPostArg(const CText& name, const CText& value) {
    postArgs_[name].push_back(value);
}

void TQueryThread::AddArg(const CText& name, const CText& value) {
    args_[name].push_back(value);
}

int32_t TQueryThread::FirstArgValue(const std::map<CText, std::vector<CText>>& map,
                                    const CText& name, CText* out) {
    // Uses find and not the index operator, so asking for a missing name does not add it. A name
    // that was sent with an empty value gives 0 and an empty text; -1 means there is no value at
    // all.
    const auto it = map.find(name);
    if (it == map.end() || it->second.empty()) {
        if (out != nullptr) {
            out->Clear();
        }
        return -1;
    }
    if (out != nullptr) {
        out->AssignText(it->second.front());
    }
    return 0;
}

int32_t TQueryThread::GetPostArg(const CText& name, CText* out) {
    const int32_t result = FirstArgValue(postArgs_, name, out);
    // The warning needs level 3, which IsDebugging alone is enough to reach. The result is the
    // same with or without it.
    if (result != 0 && GetLoggingLevel() > 2) {
        CText line("[Warning] Missing post argument: ");
        line.AppendText(name);
        WriteDebugLine(line);
    }
    return result;
}

int32_t TQueryThread::GetArg(const CText& name, CText* out) {
    const int32_t result = FirstArgValue(args_, name, out);
    if (result != 0 && GetLoggingLevel() > 2) {
        CText line("[Warning] Missing argument: ");
        line.AppendText(name);
        WriteDebugLine(line);
    }
    return result;
}

void TQueryThread::GetSearchArg(const CText& name, CText* out) const {
    // Unlike the two lookups above, a missing name passes without a warning; the caller sees an
    // empty text.
    FirstArgValue(searchArgs_, name, out);
}

void TQueryThread::SetCgiVariable(int32_t index, const CText& value) {
    // An index out of range is ignored here, and GetCgiVariable answers it with an empty text.
    if (index >= 0 && index < kCgiVariableCount) {
        cgiVariables_[index].AssignText(value);
    }
}

void TQueryThread::GetCgiVariable(int32_t index, CText* out) const {
    if (out == nullptr) {
        return;
    }
    if (index < 0 || index >= kCgiVariableCount) {
        out->Clear();
        return;
    }
    out->AssignText(cgiVariables_[index]);
}

void TQueryThread::GetCgiVariableByName(const char* name, CText* out) const {
    if (out == nullptr) {
        return;
    }
    out->Clear();
    if (name == nullptr) {
        return;
    }
    for (int32_t i = 0; i < kCgiVariableCount; ++i) {
        const char* cgiName =
            FindServerStringEntry(kRequestVariableListId, static_cast<int16_t>(i + 1));
        if (cgiName != nullptr && AsciiCompareNoCase(cgiName, name) == 0) {
            out->AssignText(cgiVariables_[i]);
            return;
        }
    }
}

// --- Timers ---

void TQueryThread::StartTimer(const CText& name) {
    // Starting a timer that already exists restarts it.
    timers_[name] = GetCoarseTicks64();
}

// The start must be in the ticks of GetCoarseTicks64, since that is what the trace subtracts it
// from.
void TQueryThread::SetTimer(const CText& name, uint64_t startTick) {
    timers_[name] = startTick;
}

bool TQueryThread::GetTimer(const CText& name, uint64_t* out) const {
    const auto it = timers_.find(name);
    if (it == timers_.end()) {
        return false;
    }
    if (out != nullptr) {
        *out = it->second;
    }
    return true;
}

// --- Settings and formats ---

void TQueryThread::SetUserKeyExpressions(const CText& userKeyExpr, const CText& altUserKeyExpr) {
    userKeyExpr_.AssignText(userKeyExpr);
    altUserKeyExpr_.AssignText(altUserKeyExpr);
    // The cached key was made from the old expressions; if it stayed, GetUserKey would go on
    // returning it.
    userKeyCache_.Clear();
}

void TQueryThread::GetDateFormat(CText* out) {
    ::GetVariableText(this, "dateFormat", "", out, 0);
    if (out->IsEmpty() && serverContext_ != nullptr) {
        serverContext_->GetDateFormat(out);
    }
}

void TQueryThread::GetTimeFormat(CText* out) {
    ::GetVariableText(this, "timeFormat", "", out, 0);
    if (out->IsEmpty() && serverContext_ != nullptr) {
        serverContext_->GetTimeFormat(out);
    }
}

void TQueryThread::GetTimestampFormat(CText* out) {
    ::GetVariableText(this, "timestampFormat", "", out, 0);
    if (out->IsEmpty() && serverContext_ != nullptr) {
        serverContext_->GetTimestampFormat(out);
    }
}

void TQueryThread::FormatNowDate(CText* out, const CText& format, const CText& suffix) {
    FormatNow(out, format, suffix, NowKind::kDate);
}

void TQueryThread::FormatNowTime(CText* out, const CText& format, const CText& suffix) {
    FormatNow(out, format, suffix, NowKind::kTime);
}

void TQueryThread::FormatNowTimestamp(CText* out, const CText& format, const CText& suffix) {
    FormatNow(out, format, suffix, NowKind::kTimestamp);
}

void TQueryThread::FormatNow(CText* out, const CText& format, const CText& suffix, NowKind kind) {
    if (out == nullptr) {
        return;
    }
    CText picture(format);
    // A given format is joined with its suffix before quotes are removed and tags expanded, so
    // both steps see the whole: "%H:%M" with suffix "%p" is treated as "%H:%M %p". Without a
    // format the suffix is not used.
    if (!picture.IsEmpty()) {
        if (!suffix.IsEmpty()) {
            picture.AppendChar(' ');
            picture.AppendText(suffix);
        }
        picture.Unquote();
        ExpandPlain(&picture);
    }
    // Reached both when no format was given and when its tags expanded to nothing, so either way
    // the default for the kind applies.
    if (picture.IsEmpty()) {
        switch (kind) {
            case NowKind::kDate:
                GetDateFormat(&picture);
                break;
            case NowKind::kTime:
                GetTimeFormat(&picture);
                break;
            case NowKind::kTimestamp:
                GetTimestampFormat(&picture);
                break;
        }
    }
    CutTo(&picture, kLineRoom);
    // strftime would write the time zone's name for this item, so it is taken out of default and
    // given pictures alike.
    picture.ReplaceAllExact("%Z", "");
    out->Clear();
    if (picture.IsEmpty()) {
        return;
    }
    const std::time_t now = GetCurrentTime();
    // The reentrant form writes to a local struct, so requests on other threads cannot overwrite
    // the broken-down time.
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) {
        return;
    }
    char buffer[128];
    const size_t written = std::strftime(buffer, sizeof buffer, picture.GetString(), &local);
    // strftime returns 0 when the result and its terminator do not fit the 128 bytes, and the
    // buffer's content is then undefined; out stays empty in that case.
    if (written > 0) {
        out->AssignBytes(buffer, static_cast<uint32_t>(written));
    }
}

// --- Scope keys ---

void TQueryThread::SetScopeKey(int32_t scopeId, const CText& key) {
    // The user scope falls under default and is ignored: its key is computed from the expressions
    // set by SetUserKeyExpressions.
    switch (scopeId) {
        case kScopeLocal:
            localKey_.AssignText(key);
            break;
        case kScopeDomain:
            domainKey_.AssignText(key);
            break;
        case kScopeApplication:
            appKey_.AssignText(key);
            break;
        case kScopeCookie:
            cookieKey_.AssignText(key);
            break;
        case kScopeInstance:
            instanceKey_.AssignText(key);
            break;
        case kScopeMethod:
            methodKey_.AssignText(key);
            break;
        default:
            break;
    }
}

void TQueryThread::GetScopeKey(int32_t scopeId, CText* out) {
    if (out == nullptr) {
        return;
    }
    switch (scopeId) {
        case kScopeUser:
            // This may expand tags the first time it is asked, while the other keys are plain
            // copies.
            GetUserKey(out);
            return;
        case kScopeLocal:
            out->AssignText(localKey_);
            return;
        case kScopeDomain:
            out->AssignText(domainKey_);
            return;
        case kScopeApplication:
            out->AssignText(appKey_);
            return;
        case kScopeCookie:
            out->AssignText(cookieKey_);
            return;
        case kScopeInstance:
            out->AssignText(instanceKey_);
            return;
        case kScopeMethod:
            out->AssignText(methodKey_);
            return;
        default:
            out->Clear();
            return;
    }
}

int32_t TQueryThread::GetScopeIdOfKey(const CText& key) {
    if (key.IsEmpty()) {
        return kScopeUnknown;
    }
    // The order settles ties: if the local and the application scope hold the same key, the answer
    // is local. Empty keys are skipped, so a scope that was not set cannot match.
    const struct {
        const CText* key;
        int32_t id;
    } order[] = {
        {&localKey_, kScopeLocal},     {&methodKey_, kScopeMethod}, {&instanceKey_, kScopeInstance},
        {&appKey_, kScopeApplication}, {&cookieKey_, kScopeCookie}, {&domainKey_, kScopeDomain},
    };
    for (const auto& entry : order) {
        if (!entry.key->IsEmpty() && entry.key->Equals(key)) {
            return entry.id;
        }
    }
    // Comes last, so a key found above does not cost an expansion of the user key expression.
    CText userKey;
    GetUserKey(&userKey);
    if (!userKey.IsEmpty() && userKey.Equals(key)) {
        return kScopeUser;
    }
    return kScopeUnknown;
}

void TQueryThread::ComputeUserKey(const CText& expression, CText* out) {
    out->AssignText(expression);
    // The flags mark that the key is being computed while the expansion below runs handlers.
    // GetUserKey resets both when it has finished, not this function.
    userKeyBusy_ = false;
    computingUserKey_ = true;
    CText expanded(expression);
    ExpandMetaTags(&expanded, {.displayText = 1});
    // An expression that expands to nothing gives an empty key without the prefix, which is how
    // GetUserKey knows to try the second one. An expression that expands to "42" gives "USR@42".
    if (expanded.IsEmpty()) {
        out->Clear();
        return;
    }
    out->AssignString("USR@");
    out->AppendText(expanded);
}

void TQueryThread::GetUserKey(CText* out) {
    if (out == nullptr) {
        return;
    }
    if (!userKeyCache_.IsEmpty()) {
        out->AssignText(userKeyCache_);
        return;
    }
    ComputeUserKey(userKeyExpr_, out);
    if (out->IsEmpty()) {
        ComputeUserKey(altUserKeyExpr_, out);
    }
    // Later calls return this copy without expanding again. If both expressions came out empty,
    // the cache stays empty too and the next call computes once more.
    userKeyCache_.AssignText(*out);
    computingUserKey_ = false;
    userKeyBusy_ = false;
}

void TQueryThread::GetFeatureSwitch(const char* key, CText& out) {
    CText systemValue;
    ::GetVariableText(this, key, "system", &systemValue, 0);
    // The application has a say only where the system value is "on": then "off" at the application
    // wins, and an empty application value counts as "on". With the system value "off", the
    // application's value is not read at all.
    if (!appKey_.IsEmpty() && EqualsNoCase(systemValue, "on")) {
        ::GetVariableText(this, key, "application", &out, 0);
        if (out.IsEmpty()) {
            out.AssignText(systemValue);
        }
        return;
    }
    out.AssignText(systemValue);
}

// --- Calculator, variables and objects ---

void TQueryThread::PrepareCalcExpression(CText& expression) {
    TCalcEvaluator::MarkLiterals(expression);
}

int32_t TQueryThread::EvaluateCalc(const CText& decimal, const CText& currency,
                                   const CText& thousands, CText& expression) {
    // Services and calculator live for this one call; the calculator keeps a pointer to the
    // services, so they are declared first and destroyed last.
    RequestCalcServices services(this);
    TCalcEvaluator calculator(&services, decimal, currency, thousands);
    return calculator.Evaluate(expression);
}

int32_t TQueryThread::CompareCalc(const CText& decimal, const CText& currency,
                                  const CText& thousands, const CText& left, const CText& right) {
    RequestCalcServices services(this);
    TCalcEvaluator calculator(&services, decimal, currency, thousands);
    return calculator.CompareValues(left, right);
}

int32_t TQueryThread::GetVariableText(const CText& name, const CText& scope, CText& out) {
    // Cleared before the checks, so a caller that ignores the result does not read an old value.
    // An empty name is reported and gives -10, a missing server gives -2 without an error, and
    // anything else comes from the lookup.
    out.Clear();
    if (name.IsEmpty()) {
        ReportError(-10);
        return -10;
    }
    if (serverContext_ == nullptr) {
        return -2;
    }
    return serverContext_->LookupVariableText(this, name.GetString(), TextOrEmpty(scope), &out, 0);
}

void TQueryThread::AssignVariable(const CText& name, const CText& scope, const CText& value) {
    if (name.IsEmpty()) {
        ReportError(-10);
        return;
    }
    // Without a server the assignment is dropped silently; an empty name, tested first, is
    // reported even then.
    if (serverContext_ != nullptr) {
        serverContext_->AssignVariableText(this, name.GetString(), TextOrEmpty(scope), value);
    }
}

MetaObj::CMetaObject* TQueryThread::GetObjectFromVariable(const CText& name, const CText& scope) {
    if (name.IsEmpty() || serverContext_ == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Variable> variable(
        serverContext_->FindVariable(this, name.GetString(), TextOrEmpty(scope)));
    // The value is text that stands for a pointer, so it is parsed only if the variable is a
    // scalar marked as an object reference and not as a null object. Without the flag test,
    // ordinary text could be read as an address.
    if (!variable || variable->GetKind() != Variable::kKindScalar ||
        (variable->GetFlags() & Variable::kObjectReference) == 0 ||
        (variable->GetFlags() & Variable::kNullObject) != 0) {
        return nullptr;
    }
    const auto* scalar = static_cast<const Scalar*>(variable.get());
    // The result is parsed from the text and is not part of the variable, which is freed when this
    // returns.
    return static_cast<MetaObj::CMetaObject*>(
        ParseObjectPointerText(scalar->GetData(), scalar->GetLength()));
}

void TQueryThread::StoreItemInVariable(MetaObj::CMetaObjectItem* item, const CText& name,
                                       const CText& scope) {
    if (name.IsEmpty()) {
        ReportError(-10);
        return;
    }
    if (serverContext_ != nullptr) {
        serverContext_->StoreItemInVariable(this, item, name.GetString(), TextOrEmpty(scope));
    }
}

int32_t TQueryThread::MapObjectStatusToError(uint32_t status) {
    // The leading colons pick the free function; without them the method would call itself.
    return ::MapObjectStatusToError(status);
}

void TQueryThread::ResolveAppFilePath(CText& path) {
    if (path.IsEmpty() || serverContext_ == nullptr) {
        return;
    }
    CText relative;
    // A path that starts with a slash goes on as it is. Any other is put behind the current file's
    // folder, with a slash between if needed: folder "/shop" and path "cart.taf" give
    // "/shop/cart.taf".
    if (path.GetString()[0] != '/') {
        GetCurrentFileFolder(&relative);
        if (!relative.IsEmpty() && relative.GetString()[relative.GetCharCount() - 1] != '/') {
            relative.AppendChar('/');
        }
    }
    relative.AppendText(path);
    serverContext_->ResolveAppFilePath(this, relative, &path);
}

bool TQueryThread::GetServerServiceValue(uint32_t& value) {
    return serverContext_ != nullptr && serverContext_->GetServiceValue(&value);
}

// The caller owns the returned variable. Null stands for an empty reference, a missing server or a
// reference that leads nowhere.
Variable* TQueryThread::GetObjectByReference(const CText& text) {
    if (text.IsEmpty() || serverContext_ == nullptr) {
        return nullptr;
    }
    return serverContext_->ResolveValueReference(this, text);
}

// --- Loops, results and names ---

TLoopRecord::TLoopRecord() = default;

TLoopRecord::~TLoopRecord() = default;

CalcRequest* TQueryThread::GetCalcServices() {
    // Built on first use and kept for the request, since it holds nothing but a pointer back to
    // it.
    if (!calcServices_) {
        calcServices_ = std::make_unique<RequestCalcServices>(this);
    }
    return calcServices_.get();
}

bool TQueryThread::IsCalcNumber(const CText& text) {
    TCalcEvaluator calculator(GetCalcServices(), decimalChar_, currencyChar_, thousandsChar_);
    return calculator.IsNumber(text);
}

// Records are chained through outer and not owned here: the caller keeps its record alive until
// the matching PopLoop, which unlinks it without deleting it.
void TQueryThread::PushLoop(TLoopRecord* record) {
    if (record == nullptr) {
        return;
    }
    record->outer = loopStack_;
    loopStack_ = record;
}

void TQueryThread::PopLoop() {
    if (loopStack_ != nullptr) {
        loopStack_ = loopStack_->outer;
    }
}

int32_t TQueryThread::GetCurrentItemNumber() const {
    // Gives the innermost loop's pass, and 0 outside of any loop.
    return loopStack_ != nullptr ? loopStack_->iteration : 0;
}

void TQueryThread::SetStartRowText(const CText& text) {
    if (text.IsEmpty()) {
        startRowText_.AssignString("1");
        return;
    }
    startRowText_.AssignText(text);
}

void TQueryThread::NextGeneratedName(CText* out) {
    if (out == nullptr) {
        return;
    }
    // With the counter at 7 the name is "__t7" and the next call gives "__t8", so names do not
    // repeat within the request.
    out->AssignString("__t");
    out->AppendNumber(nameCounter_);
    ++nameCounter_;
}

void TQueryThread::GetActionResultColumn(const CText& actionName, int32_t column, CText* out) {
    if (out == nullptr) {
        return;
    }
    out->Clear();
    if (serverContext_ == nullptr || serverContext_->requestStore == nullptr) {
        return;
    }
    // An action's results are found in the request store under its name with two underscores in
    // front, keyed by the local scope. Column 2 of action Find is read from row 1 of the array
    // "__Find".
    CText name("__");
    name.AppendText(actionName);
    Variable* found = nullptr;
    if (!serverContext_->GetStoredVariable(serverContext_->requestStore, name.GetString(),
                                           TextOrEmpty(localKey_), &found)) {
        return;
    }
    // The lookup hands over a variable of its own, so it is freed on each return from here on.
    std::unique_ptr<Variable> copy(found);
    if (copy->GetKind() != Variable::kKindArray) {
        return;
    }
    const Array* array = static_cast<const Array*>(copy.get());
    // Columns count from 1. The lower bound is tested first because a negative number turned
    // unsigned would become a very large one.
    if (column < 1 || static_cast<uint32_t>(column) > array->GetColumns()) {
        return;
    }
    const char* bytes = nullptr;
    uint32_t length = 0;
    if (array->GetElementDataAndLength(1, static_cast<uint32_t>(column), &bytes, &length)) {
        out->AssignBytes(bytes, length);
    }
}

// --- Files ---

IActionFile* TQueryThread::GetCurrentFile() const {
    return fileStack_ != nullptr ? fileStack_->CurrentFile() : nullptr;
}

TQuerySpecification* TQueryThread::GetCurrentAction() const {
    return fileStack_ != nullptr ? fileStack_->CurrentAction() : nullptr;
}

void TQueryThread::GetCurrentFilePath(CText* out) const {
    if (fileStack_ != nullptr) {
        fileStack_->CurrentPath(out);
    } else if (out != nullptr) {
        out->Clear();
    }
}

void TQueryThread::GetCurrentFileFolder(CText* out) const {
    if (fileStack_ != nullptr) {
        fileStack_->CurrentFolder(out);
    } else if (out != nullptr) {
        out->Clear();
    }
}

void TQueryThread::GetCurrentActionName(CText* out) const {
    if (fileStack_ != nullptr) {
        fileStack_->CurrentActionName(out);
    } else if (out != nullptr) {
        // With no file stack the name is the word NULL, while the path and folder lookups give an
        // empty text.
        out->AssignString("NULL");
    }
}

// --- Output, includes and paths ---

void TQueryThread::SendHttpHeaderOnce() {
    if (headerSent_) {
        return;
    }
    CText header;
    ::GetVariableText(this, "httpHeader", "", &header, 0);
    // The header is stored as a text with tags and is expanded at the moment of sending, so it
    // reflects the variables as they are then.
    ExpandPlain(&header);
    WriteHeader(TextOrEmpty(header));
    headerSent_ = true;
}

int16_t TQueryThread::IncludeFile(CText* path, CText* output) {
    if (path == nullptr) {
        return -1;
    }
    if (!pathPrefix_.IsEmpty()) {
        // The prefix is removed where it is found and the rest joined: with prefix "/cgi",
        // "/cgi/inc/a.html" becomes "/inc/a.html". The caller's path is changed, and a path
        // without the prefix stays as it was.
        const int32_t at = path->Find(pathPrefix_.GetString(), 0, true);
        if (at >= 0) {
            const uint32_t end = static_cast<uint32_t>(at) + pathPrefix_.GetCharCount();
            CText cut = path->Left(static_cast<uint32_t>(at));
            cut.AppendText(path->Right(path->GetCharCount() - end));
            path->AssignText(cut);
        }
    }
    // Runs after the path is settled and before the server reads the file.
    PrepareInclude();
    return serverContext_ != nullptr ? serverContext_->GetIncludeFile(path, output, this) : -1;
}

int32_t TQueryThread::ResolveVirtualPath(CText* path, CText* folder) {
    if (path == nullptr) {
        return -1;
    }
    ExpandPlain(path);
    CText folderText;
    // Searches backwards from the end for the last slash. In "docs/a.html" it is at 4, so the
    // folder is "docs", which becomes "/docs" below; "/a.html" has it at 0 and gives "/".
    const int32_t slash = path->IsEmpty() ? -1 : path->Find("/", path->GetCharCount(), false);
    if (slash > 0) {
        folderText = path->Left(static_cast<uint32_t>(slash));
    }
    PrefixSlash(&folderText);
    PrefixSlash(path);
    // Set before the path is resolved, so the caller gets the virtual folder even when resolving
    // fails.
    if (folder != nullptr) {
        folder->AssignText(folderText);
    }
    return serverContext_ != nullptr ? serverContext_->ResolvePath(path, this) : -1;
}

// --- Waits, transactions, frames ---

void TQueryThread::BeginWait() {
    waiting_ = true;
    OnBeginWait();
}

bool TQueryThread::EndWait() {
    // True means no wait was open and nothing was done; false means an open wait has just been
    // ended. OnEndWait therefore runs once for a BeginWait however often this is called.
    if (!waiting_) {
        return true;
    }
    waiting_ = false;
    OnEndWait();
    return false;
}

void TQueryThread::SetTransactionOpen(bool open) {
    inTransaction_ = open;
    if (open) {
        // The lock is taken only if the server is set to block during transactions.
        if (serverContext_ != nullptr && serverContext_->transactionBlocking) {
            SetTransactionLockHeld(true);
        }
        return;
    }
    // The source is merely forgotten here, not given back. Callers that compare with
    // transactionSource_ treat it as an ordinary source from now on.
    transactionSource_ = nullptr;
    // Goes by whether the lock is held and not by the server's setting, so a setting changed in
    // the meantime cannot leave it locked.
    if (IsTransactionLockHeld()) {
        SetTransactionLockHeld(false);
    }
}

TExternalExecutor* TQueryThread::GetExternalExecutor() const {
    return serverContext_ != nullptr ? serverContext_->GetExternalExecutor() : nullptr;
}

void TQueryThread::GiveBackDataSource(IDataSource* source) {
    if (source == nullptr || serverContext_ == nullptr) {
        return;
    }
    // A pooled connection is checked in and stays for the next request; any other is let go.
    const auto* pooled = dynamic_cast<const IPooledConnection*>(source);
    if (pooled != nullptr && pooled->IsPooled()) {
        serverContext_->ReleaseDataSource(source);
    } else {
        serverContext_->RemoveDataSource(source);
    }
}

// Puts the caller's state aside before a nested call. The keys and flags are copied and stay in
// place, while the data source, the local resultSet and the errors are moved out. The frame
// belongs to the caller until RestoreCallFrame takes it.
TCallFrame* TQueryThread::SaveCallFrame() {
    auto* frame = new TCallFrame;
    frame->instanceKey.AssignText(instanceKey_);
    frame->methodKey.AssignText(methodKey_);
    frame->frameText.AssignText(frameText_);
    frame->currentGenerator = currentGenerator_;
    frame->resultColumn = resultColumn_;
    frame->frameFlag = frameFlag_;
    frame->currentObject = currentObject_;

    TQuerySpecification* action = GetCurrentAction();
    if (resultSource_ != nullptr && action != nullptr && action->MatchesDataSource(nullptr, this)) {
        // An open transaction still needs its source, so that one is not given back even when it
        // is also the result source.
        if (resultSource_ != transactionSource_) {
            GiveBackDataSource(resultSource_);
        }
        frame->resultSource = nullptr;
    } else {
        frame->resultSource = resultSource_;
    }
    // Cleared in both branches, so the nested call cannot use or give back a source that belongs
    // to its caller.
    resultSource_ = nullptr;

    if (serverContext_ != nullptr) {
        // Detaching takes the variable out of the local scope, so a resultSet made by the nested
        // call does not overwrite the caller's.
        frame->resultSet.reset(serverContext_->DetachLocalVariable(this, "resultSet"));
    }
    // The nested call starts with an empty list, so its own error checks do not stop on errors the
    // caller had before.
    errors_.MoveAllTo(frame->errors);
    return frame;
}

void TQueryThread::RestoreCallFrame(TCallFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    // Takes over the frame and deletes it on return, so the pointer must not be used or restored
    // again.
    std::unique_ptr<TCallFrame> owned(frame);
    instanceKey_.AssignText(frame->instanceKey);
    methodKey_.AssignText(frame->methodKey);
    frameText_.AssignText(frame->frameText);
    currentGenerator_ = frame->currentGenerator;
    resultColumn_ = frame->resultColumn;
    frameFlag_ = frame->frameFlag;
    currentObject_ = frame->currentObject;

    // A source the nested call left behind is given back before the member is overwritten, or
    // nobody would hold it any more. The transaction's source is left for the transaction.
    if (resultSource_ != nullptr && resultSource_ != transactionSource_) {
        GiveBackDataSource(resultSource_);
    }
    resultSource_ = frame->resultSource;

    // Release passes ownership to the server. If the caller had no resultSet, nothing is attached
    // and the local scope is left as the nested call left it.
    if (frame->resultSet && serverContext_ != nullptr) {
        serverContext_->AttachLocalVariable(this, frame->resultSet.release());
    }
    // The caller's errors go in front of those the nested call added, so the list stays in order
    // of occurrence and PopFirstError returns the oldest first.
    errors_.PrependAll(frame->errors);
}
