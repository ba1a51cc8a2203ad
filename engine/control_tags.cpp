// The tags that steer how a page is built: @CALC, @INCLUDE, the @IF family, the @COMMENT and
// @DEBUG blocks, and @EXIT, @BREAK and @CONTINUE.

#include <string>

#include "engine/builtin_tags.h"
#include "engine/calc_evaluator.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"

namespace {

// True once a tag has asked for the rest of the text to be dropped. Handlers that expand nested
// text test it afterwards and cut their own text too, which carries the request outwards level by
// level.
bool AnyEndFlag(const TQueryThread* request) {
    return request->GetStopFlag() || request->GetBreakFlag() || request->GetContinueFlag();
}

}  // namespace

// An early call is declined before anything is touched. After that, output serves first as the
// expression and then, evaluated in place, as the result.
bool CalcTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText precision;
    tags->GetAttribute("EXPR", 1, output, true);
    tags->GetAttribute("PRECISION", 0, &precision, true);
    // The operands are marked before expansion, so that what a tag expands to stays one operand.
    TCalcEvaluator::MarkLiterals(*output);
    request->ExpandMetaTags(output, {});
    request->ExpandMetaTags(&precision, {});
    if (output->IsEmpty()) {
        return true;
    }
    CText decimal;
    CText currency;
    CText thousands;
    request->GetDecimalChar(&decimal);
    request->GetCurrencyChar(&currency);
    request->GetThousandsChar(&thousands);
    TCalcEvaluator calculator(request->GetCalcServices(), precision, decimal, currency, thousands);
    // On an error FORMAT is not applied, and whatever Evaluate left in output stands as the tag's
    // text.
    if (calculator.Evaluate(*output) != 0) {
        return true;
    }
    CText format;
    if (ReadExpandedAttribute(tags, request, "FORMAT", 0, &format, false)) {
        ApplyFormatAttribute(nullptr, request, output, &format, "CALC");
    }
    return true;
}

// Once a file has been read, both encode flags are cleared on return: the expansion below has
// already been given them, and encoding the result again would double it.
bool IncludeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                       bool* sqlEncode, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    CText file;
    ReadExpandedAttribute(tags, request, "FILE", 1, &file, false);
    if (file.IsEmpty()) {
        return true;
    }
    // IncludeFile gets a pointer it can write through, so it works on a copy, and the messages
    // below keep the name as the tag gave it.
    CText name(file);
    const int32_t result = request->IncludeFile(&name, output);
    // A missing file does not fail the page: the tag becomes empty, with a warning only when
    // logging is on. Any other nonzero result is reported as an error and ends the handler.
    if (result == -2) {
        output->Clear();
        if (request->GetLoggingLevel() > 0) {
            CText line("[Warning] Missing include file: ");
            line.AppendText(file);
            request->WriteDebugLine(line);
        }
    } else if (result != 0) {
        output->Clear();
        CText detail(tags->GetTagName());
        detail.AppendChar(' ');
        detail.AppendText(file);
        request->ReportError(result, &detail);
        *htmlEncode = false;
        *sqlEncode = false;
        return true;
    }
    // With LITERAL set to true, in any letter case, the file's text goes in as it stands and its
    // tags are not expanded.
    CText literal;
    ReadExpandedAttribute(tags, request, "LITERAL", 0, &literal, false);
    if (!(literal == "true" || AsciiCompareNoCase(TextOrEmpty(literal), "true") == 0)) {
        // A file that includes itself nests expansions until the request's bound (-20).
        request->ExpandMetaTags(
            output, {.encodeHtml = *htmlEncode, .encodeSql = *sqlEncode, .displayText = 1});
    }
    // An @EXIT (or a loop's @BREAK or @CONTINUE) in the file ends the including text too.
    if (AnyEndFlag(request)) {
        tags->TruncateAfterTag();
    }
    *htmlEncode = false;
    *sqlEncode = false;
    return true;
}

bool IfTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                  bool* sqlEncode, TQueryThread* request) {
    if (early) {
        return false;
    }
    // The evaluator needs the opening tag at position 0 and finds the end of the block itself, so
    // it is given all the text from this tag onwards.
    output->AssignString(tags->GetTagStart());
    uint32_t blockLength = 0;
    if (!request->EvaluateConditional(output, &blockLength,
                                      {.encodeHtml = *htmlEncode, .encodeSql = *sqlEncode})) {
        output->Clear();
        return false;
    }
    // Widens the tag to the whole block, so that the block is replaced and not just its opener.
    // This must come before the calls below, which act on what follows the tag and would otherwise
    // start inside the block.
    tags->SetTagLength(blockLength);
    *htmlEncode = false;
    *sqlEncode = false;
    if (AnyEndFlag(request)) {
        tags->TruncateAfterTag();
    } else {
        tags->RemoveLineBreakAfterTag();
    }
    return true;
}

// Acts in the early pass as well. The content is read only to find the block's end and is then
// dropped unexpanded, so tags inside a comment have no effect.
bool CommentTagHandler(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread*) {
    output->Clear();
    CText content;
    return tags->GetBlockContent(&content);
}

bool DebugTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                     bool* sqlEncode, TQueryThread* request) {
    output->Clear();
    if (!tags->GetBlockContent(output)) {
        output->Clear();
        return false;
    }
    // When neither condition holds, the block is removed without being expanded, so its tags do
    // not run either.
    if (request->IsLogToResults() || request->IsDebugging()) {
        request->ExpandMetaTags(
            output,
            {.early = early, .encodeHtml = *htmlEncode, .encodeSql = *sqlEncode, .displayText = 1});
    } else {
        output->Clear();
    }
    *htmlEncode = false;
    return true;
}

// Cutting the text here ends only the current level; the stop flag is what makes the enclosing @IF
// and @INCLUDE handlers cut theirs.
bool ExitTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    tags->TruncateAfterTag();
    request->SetStopFlag(true);
    return true;
}

bool BreakTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    // Outside a loop the tag vanishes and the text after it is kept; no flag is raised that a
    // later loop could mistake for its own.
    if (request->IsInLoop()) {
        tags->TruncateAfterTag();
        request->SetBreakFlag(true);
    }
    return true;
}

// Differs from @BREAK only in the flag it raises.
bool ContinueTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                        TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    if (request->IsInLoop()) {
        tags->TruncateAfterTag();
        request->SetContinueFlag(true);
    }
    return true;
}
