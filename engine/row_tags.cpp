// The looping tags (@ROWS, @FOR, @ERRORS, the column loop @COLS) and the tags that read the
// innermost loop: @COL, @COLUMN, @CURROW, @CURCOL, @NUMROWS, @NUMCOLS and @ABSROW.
//
// A loop frame lives exactly as long as its handler: it is pushed before the first pass and
// popped on every way out, so the read-out tags always see the innermost loop.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/builtin_tags.h"
#include "engine/loop_cells.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "model/action_kind.h"
#include "model/engine_seams.h"
#include "model/search_action.h"

namespace {

const Array* FrameArray(const TLoopRecord* frame) {
    return frame != nullptr && frame->array && frame->array->GetKind() == Variable::kKindArray
               ? static_cast<const Array*>(frame->array.get())
               : nullptr;
}

// The innermost frame that walks an array, or null.
const TLoopRecord* InnermostArrayFrame(const TQueryThread* request) {
    for (const TLoopRecord* frame = request->GetLoopFrame(); frame != nullptr;
         frame = frame->outer) {
        if (FrameArray(frame) != nullptr) {
            return frame;
        }
    }
    return nullptr;
}

// Pushes the frame on construction and pops it on every way out of the handler.
class PushedFrame {
public:
    PushedFrame(TQueryThread* request, std::unique_ptr<Variable> array) : request_(request) {
        frame_.array = std::move(array);
        request_->PushLoop(&frame_);
    }
    ~PushedFrame() { request_->PopLoop(); }
    PushedFrame(const PushedFrame&) = delete;
    PushedFrame& operator=(const PushedFrame&) = delete;

    TLoopRecord* Get() { return &frame_; }

private:
    TQueryThread* request_;
    TLoopRecord frame_;
};

// Sets the in-loop flag for the outermost loop only, and clears it when that loop ends.
class InLoopScope {
public:
    explicit InLoopScope(TQueryThread* request)
        : request_(request), wasInLoop_(request->IsInLoop()) {
        request_->SetInLoop(true);
    }
    ~InLoopScope() {
        if (!wasInLoop_) {
            request_->SetInLoop(false);
        }
    }
    InLoopScope(const InLoopScope&) = delete;
    InLoopScope& operator=(const InLoopScope&) = delete;

private:
    TQueryThread* request_;
    bool wasInLoop_;
};

// The flags a pass may leave: true when the loop ends after it. @EXIT also cuts the page after
// the loop tag.
bool PassEndsLoop(TQueryThread* request, CTagIterator* tags) {
    if (request->GetStopFlag()) {
        tags->TruncateAfterTag();
        return true;
    }
    if (request->GetBreakFlag()) {
        request->SetBreakFlag(false);
        return true;
    }
    if (request->GetContinueFlag()) {
        request->SetContinueFlag(false);
    }
    return false;
}

// The per-pass hook, called after every pass however it ended; true when the server has asked
// the request to stop. A runaway count ends
// there with -21 rather than holding the request's thread for ever. Enclosing loops see the
// same request and end too, so the error is reported once.
bool PassHookEndsLoop(TQueryThread* request) {
    request->OnLoopPass(0);
    if (!request->IsStopAsked()) {
        return false;
    }
    if (request->TakeLoopTimeoutReport()) {
        request->ReportError(-21);
    }
    return true;
}

void AppendBytes(CText* text, const std::string& bytes) {
    CText piece;
    piece.AssignBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    text->AppendText(piece);
}

// Room for `passes` passes the size of the first, so that a long loop's output does not move
// again and again as it doubles; bounded, as the count may be far larger than the output.
void ReserveForPasses(std::string* collected, int32_t passes) {
    constexpr uint64_t kMostReserved = uint64_t{16} << 20;
    if (passes <= 1) {
        return;
    }
    const uint64_t estimate =
        std::min<uint64_t>(kMostReserved, uint64_t{collected->size()} * uint64_t(passes));
    if (estimate > collected->capacity()) {
        collected->reserve(static_cast<size_t>(estimate));
    }
}

// The passes are expanded straight into one string (ExpandMetaTagsAppend) and handed to the
// output once: appending each pass to the output text would copy the growing text again and
// again.
void SetOutput(CText* output, const std::string& collected) {
    output->AssignBytes(collected.data(), static_cast<uint32_t>(collected.size()));
}

// Sends the page so far to the client every `every` passes while the request streams.
class PassStreamer {
public:
    PassStreamer(TQueryThread* request, uint32_t every)
        : request_(request), every_(request->IsStreaming() ? every : 0) {}

    void AfterPass(CTagIterator* tags, std::string* output) {
        if (every_ == 0 || ++count_ < every_) {
            return;
        }
        count_ = 0;
        request_->SendHttpHeaderOnce();
        CText piece(request_->GetPendingHeader());
        const CText* page = tags->GetText();
        const char* tagStart = tags->GetTagStart();
        if (page != nullptr && tagStart != nullptr && page->GetString() != nullptr) {
            CText before;
            before.AssignBytes(page->GetString(),
                               static_cast<uint32_t>(tagStart - page->GetString()));
            piece.AppendText(before);
        }
        AppendBytes(&piece, *output);
        request_->WriteToClient(piece);
        output->clear();
        request_->SetPendingHeader(CText());
        tags->DiscardBefore();
    }

private:
    TQueryThread* request_;
    uint32_t every_;
    uint32_t count_ = 0;
};

uint32_t ReadPush(CTagIterator* tags, TQueryThread* request) {
    CText push;
    ReadExpandedAttribute(tags, request, "PUSH", 0, &push, false);
    const int64_t value = ReadTextInteger(push);
    return value > 0 && value <= INT32_MAX ? static_cast<uint32_t>(value) : 0;
}

// An attribute's value (unquoted), expanded only when it may hold a tag: the read-outs run once
// per cell of a loop, and their values are mostly plain numbers.
template <size_t N>
bool ReadCellAttribute(CTagIterator* tags, TQueryThread* request, const char (&name)[N],
                       int32_t position, CText* out) {
    out->Clear();
    if (!tags->GetAttribute(name, uint32_t{N - 1}, position, out, true)) {
        return false;
    }
    if (!out->IsEmpty() && std::memchr(out->GetString(), '<', out->GetCharCount()) != nullptr) {
        request->ExpandMetaTags(out, {});
    }
    return true;
}

// The number of @COL's NUM attribute, as ReadCellAttribute and ReadTextInteger give it. A value
// without a tag is read where it lies: this runs for every cell of a loop.
bool ReadColumnNumber(CTagIterator* tags, TQueryThread* request, int64_t* number) {
    const char* bytes = nullptr;
    uint32_t length = 0;
    if (!tags->GetAttributeBytes("NUM", 3, 1, &bytes, &length, true)) {
        return false;
    }
    if (std::find(bytes, bytes + length, '<') == bytes + length) {
        *number = ReadBytesInteger(bytes, bytes + length);
        return true;
    }
    CText text;
    ReadCellAttribute(tags, request, "NUM", 1, &text);
    *number = ReadTextInteger(text);
    return true;
}

// A column number as @COL takes it: 0 (no column) when out of range.
uint32_t ColumnOfNumber(int64_t read) {
    return read > 0 && read <= UINT32_MAX ? static_cast<uint32_t>(read) : 0;
}

int32_t ReadLoopNumber(CTagIterator* tags, TQueryThread* request, const char* name,
                       int32_t fallback) {
    CText text;
    return ReadExpandedAttribute(tags, request, name, 0, &text, false) ? ReadTextInt32(text)
                                                                       : fallback;
}

}  // namespace

bool RowsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    CText body;
    if (!tags->GetBlockContent(&body)) {
        return false;
    }
    output->Clear();
    CText name;
    if (!ReadExpandedAttribute(tags, request, "ARRAY", 0, &name, false)) {
        name.AssignString("resultSet");
    }
    CText scope;
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    const uint32_t push = ReadPush(tags, request);
    if (name.IsEmpty()) {
        return true;
    }
    std::unique_ptr<Variable> found(FindRequestVariable(request, name, scope));
    if (!found || found->GetKind() != Variable::kKindArray) {
        return true;
    }
    const auto rows = static_cast<int32_t>(static_cast<const Array*>(found.get())->GetRows());
    PushedFrame frame(request, std::move(found));
    const int32_t start = ReadLoopNumber(tags, request, "START", 1);
    const int32_t step = ReadLoopNumber(tags, request, "STEP", 1);
    const int32_t stop = ReadLoopNumber(tags, request, "STOP", rows);

    // Tags that ignore the early flag (loop invariants) are expanded once, before the passes.
    request->ExpandMetaTags(&body, {.early = true});
    output->Clear();
    InLoopScope inLoop(request);
    PassStreamer streamer(request, push);
    std::string collected;
    LoopCounter counter;
    counter.Init(frame.Get(), start, stop, step);
    const int32_t display = displayText != nullptr ? *displayText : 0;
    CText pass;
    CTagScanCache scanCache;  // every pass expands the same body
    scanCache.Bind(body);
    for (bool first = true; counter.InRange(); counter.Advance()) {
        pass.AssignText(body);
        request->ExpandMetaTagsAppend(&pass, {.encodeHtml = true, .displayText = display},
                                      &collected, &scanCache);
        if (std::exchange(first, false)) {
            ReserveForPasses(&collected, rows);
        }
        streamer.AfterPass(tags, &collected);
        const bool ended = PassEndsLoop(request, tags);
        if (PassHookEndsLoop(request) || ended) {
            break;
        }
    }
    SetOutput(output, collected);
    *htmlEncode = false;
    return true;
}

bool ForTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool*, TQueryThread* request) {
    CText body;
    if (!tags->GetBlockContent(&body)) {
        return false;
    }
    if (early) {
        return false;
    }
    output->Clear();
    const uint32_t push = ReadPush(tags, request);
    PushedFrame frame(request, nullptr);
    const int32_t start = ReadLoopNumber(tags, request, "START", 1);
    const int32_t step = ReadLoopNumber(tags, request, "STEP", 1);
    const int32_t stop = ReadLoopNumber(tags, request, "STOP", 0);

    request->ExpandMetaTags(&body, {.early = true});
    output->Clear();
    InLoopScope inLoop(request);
    PassStreamer streamer(request, push);
    const int32_t errorsBefore = request->GetErrorCount();
    std::string collected;
    LoopCounter counter;
    counter.Init(frame.Get(), start, stop, step);
    const int32_t display = displayText != nullptr ? *displayText : 0;
    CText pass;
    CTagScanCache scanCache;  // every pass expands the same body
    scanCache.Bind(body);
    for (; counter.InRange(); counter.Advance()) {
        CText encoding;
        tags->GetAttribute("ENCODING", 0, &encoding, true);
        pass.AssignText(body);
        request->ExpandMetaTagsAppend(&pass,
                                      {.encodeHtml = encoding.IsEmpty(), .displayText = display},
                                      &collected, &scanCache);
        streamer.AfterPass(tags, &collected);
        bool ended = PassEndsLoop(request, tags);
        if (request->GetErrorCount() > errorsBefore) {
            tags->TruncateAfterTag();
            ended = true;
        }
        if (PassHookEndsLoop(request) || ended) {
            break;
        }
    }
    SetOutput(output, collected);
    *htmlEncode = false;
    return true;
}

bool ErrorsTagHandler(bool, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*, bool*,
                      TQueryThread* request) {
    output->Clear();
    CText body;
    if (!tags->GetBlockContent(&body)) {
        body.Clear();
    }
    InLoopScope inLoop(request);
    std::string collected;
    CText pass;
    CTagScanCache scanCache;  // every pass expands the same body
    scanCache.Bind(body);
    // Only the records there when the walk starts: errors the body raises stay for later, else a
    // body that raises one would never let the list empty.
    for (int32_t left = request->GetErrorCount(); left > 0 && request->GetErrorCount() > 0;
         --left) {
        pass.AssignText(body);
        request->ExpandMetaTagsAppend(&pass, {.encodeHtml = true, .displayText = 1}, &collected,
                                      &scanCache);
        request->PopFirstError(nullptr);
    }
    SetOutput(output, collected);
    *htmlEncode = false;
    return true;
}

bool AbsRowTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    const TLoopRecord* frame = request->GetLoopFrame();
    if (frame == nullptr) {
        output->AssignString("0");
        return true;
    }
    CText startRow;
    request->GetStartRowText(&startRow);
    request->ExpandMetaTags(&startRow, {});
    int64_t row = frame->iteration;
    if (!startRow.IsEmpty()) {
        row += ReadTextInteger(startRow) - 1;
    }
    output->AssignNumber(static_cast<long>(row));
    return true;
}

bool ReadPlainColumnTag(const CTagIterator& tags, uint32_t* column) {
    const char* bytes = nullptr;
    uint32_t length = 0;
    if (tags.GetAttribute("FORMAT", 6, 0, nullptr, true) ||
        !tags.GetAttributeBytes("NUM", 3, 1, &bytes, &length, true) ||
        std::find(bytes, bytes + length, '<') != bytes + length) {
        return false;
    }
    *column = ColumnOfNumber(ReadBytesInteger(bytes, bytes + length));
    return true;
}

bool FindLoopArrayCell(const TQueryThread* request, uint32_t column, const char** bytes,
                       uint32_t* length) {
    const TLoopRecord* frame = InnermostArrayFrame(request);
    if (frame == nullptr) {
        return false;
    }
    *bytes = nullptr;
    *length = 0;
    const Array* array = FrameArray(frame);
    if (column != 0 && column <= array->GetColumns() && frame->iteration >= 0) {
        array->GetElementDataAndLength(static_cast<uint32_t>(frame->iteration), column, bytes,
                                       length);
    }
    return true;
}

bool ColTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                   TQueryThread* request) {
    if (early) {
        return false;
    }
    int64_t read = 0;
    if (!ReadColumnNumber(tags, request, &read)) {
        CText number("<@CURCOL>");
        request->ExpandMetaTags(&number, {});
        read = ReadTextInteger(number);
    }
    const uint32_t column = ColumnOfNumber(read);
    // Most cells have no format: the text is made only for one that has.
    std::optional<CText> format;
    if (tags->GetAttribute("FORMAT", 6, 0, nullptr, true)) {
        ReadCellAttribute(tags, request, "FORMAT", 0, &format.emplace());
    }
    output->Clear();
    if (const TLoopRecord* frame = InnermostArrayFrame(request)) {
        const Array* array = FrameArray(frame);
        if (column == 0 || column > array->GetColumns() || frame->iteration < 0) {
            return true;
        }
        const auto row = static_cast<uint32_t>(frame->iteration);
        const char* bytes = nullptr;
        uint32_t length = 0;
        array->GetElementDataAndLength(row, column, &bytes, &length);
        output->AssignBytes(bytes, length);
    } else if (request->GetCurrentGenerator() != nullptr) {
        if (!GetResultSetCell(output, 1, column, request)) {
            return false;
        }
    }
    if (format) {
        ApplyFormatAttribute(nullptr, request, output, &*format, "COL");
    }
    return true;
}

bool ColumnTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText name;
    ReadCellAttribute(tags, request, "NAME", 1, &name);
    CText format;
    const bool hasFormat = ReadCellAttribute(tags, request, "FORMAT", 0, &format);
    TQuerySpecification* action = request->GetCurrentAction();
    if (action == nullptr) {
        return false;
    }
    if (action->GetKind() != kKindSearch && action->GetKind() != kKindDirectDBMS) {
        return true;
    }
    uint32_t column = 0;
    if (name.IsEmpty()) {
        const TLoopRecord* frame = request->GetLoopFrame();
        column = frame != nullptr && frame->column > 0 ? static_cast<uint32_t>(frame->column) : 0;
    } else {
        std::string lowered(name.GetString(), name.GetCharCount());
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        // column, table.column or qualifier.table.column
        std::string qualifier;
        std::string table;
        std::string bare = lowered;
        const size_t last = lowered.rfind('.');
        if (last != std::string::npos) {
            bare = lowered.substr(last + 1);
            const std::string before = lowered.substr(0, last);
            const size_t first = before.find('.');
            if (first == std::string::npos) {
                table = before;
            } else {
                qualifier = before.substr(0, first);
                table = before.substr(first + 1);
            }
        }
        auto* search = action->GetKind() == kKindSearch
                           ? dynamic_cast<TSearchSpecification*>(action)
                           : nullptr;
        if (search != nullptr && request->GetCurrentGenerator() != nullptr) {
            column = search->FindResultColumn(qualifier.c_str(), table.c_str(), bare.c_str(),
                                              lowered.c_str(), request);
        } else if (IDataSource* source = request->GetCurrentDataSource()) {
            column = source->FindResultColumn(qualifier.c_str(), table.c_str(), bare.c_str());
        }
    }
    if (const TLoopRecord* frame = InnermostArrayFrame(request)) {
        const Array* array = FrameArray(frame);
        if (column == 0 || column > array->GetColumns() || frame->iteration < 0) {
            return true;
        }
        const auto row = static_cast<uint32_t>(frame->iteration);
        output->AssignBytes(array->GetElementData(row, column),
                            array->GetElementLength(row, column));
    } else if (request->GetCurrentGenerator() != nullptr) {
        if (!GetResultSetCell(output, 1, column, request)) {
            return false;
        }
    }
    if (hasFormat) {
        ApplyFormatAttribute(nullptr, request, output, &format, "COLUMN");
    }
    return true;
}

bool CurRowTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    const TLoopRecord* frame = request->GetLoopFrame();
    output->AssignNumber(frame != nullptr ? frame->iteration : 0);
    return true;
}

bool CurColTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                      TQueryThread* request) {
    if (early) {
        return false;
    }
    const TLoopRecord* frame = request->GetLoopFrame();
    output->AssignNumber(frame != nullptr ? frame->column : 0);
    return true;
}

namespace {

bool CountTag(CText* output, CTagIterator* tags, TQueryThread* request, bool rows) {
    auto countOf = [rows](const Array& array) {
        return static_cast<unsigned long>(rows ? array.GetRows() : array.GetColumns());
    };
    output->Clear();
    CText name;
    if (ReadExpandedAttribute(tags, request, "ARRAY", 0, &name, false)) {
        std::unique_ptr<Variable> found(FindRequestVariable(request, name, CText()));
        if (found && found->GetKind() == Variable::kKindArray) {
            output->AssignUnsigned(countOf(*static_cast<const Array*>(found.get())));
        }
        return true;
    }
    std::unique_ptr<Variable> resultSet(FindRequestVariable(request, CText("resultSet"), CText()));
    if (resultSet && resultSet->GetKind() == Variable::kKindArray) {
        output->AssignUnsigned(countOf(*static_cast<const Array*>(resultSet.get())));
    } else if (const Array* array = FrameArray(request->GetLoopFrame())) {
        output->AssignUnsigned(countOf(*array));
    } else {
        output->AssignString("0");
    }
    return true;
}

}  // namespace

bool NumRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    return !early && CountTag(output, tags, request, true);
}

bool NumColsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    return !early && CountTag(output, tags, request, false);
}

bool ColsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    TLoopRecord* frame = request->GetLoopFrame();
    const Array* array = FrameArray(frame);
    if (array == nullptr) {
        request->ReportError(-12);
        return false;
    }
    output->Clear();
    CText body;
    if (!tags->GetBlockContent(&body)) {
        return false;
    }
    InLoopScope inLoop(request);
    const int32_t display = displayText != nullptr ? *displayText : 0;
    std::string collected;
    CText pass;
    CTagScanCache scanCache;  // every pass expands the same body
    scanCache.Bind(body);
    for (frame->column = 1; static_cast<uint32_t>(frame->column) <= array->GetColumns();
         ++frame->column) {
        CText encoding;
        tags->GetAttribute("ENCODING", 0, &encoding, true);
        pass.AssignText(body);
        request->ExpandMetaTagsAppend(&pass,
                                      {.encodeHtml = encoding.IsEmpty(), .displayText = display},
                                      &collected, &scanCache);
        const bool ended = PassEndsLoop(request, tags);
        if (PassHookEndsLoop(request) || ended) {
            break;
        }
    }
    SetOutput(output, collected);
    *htmlEncode = false;
    return true;
}
