// @VAR and @GETPARAM (a variable's or a method parameter's value), @MAXROWS, and the paging
// forms @NEXT and @PREV.

#include <string>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "model/action_kind.h"
#include "model/direct_dbms_action.h"
#include "model/query_specification.h"
#include "model/search_action.h"

namespace {

// A variable whose flag word has this bit is read as empty.
constexpr uint32_t kHiddenValueFlag = 0x10;

// Only the low byte counts: 0x100 reads as false, 0x101 as true, and a null pointer as false.
bool IsDisplay(const int32_t* displayText) {
    return displayText != nullptr && (*displayText & 0xFF) != 0;
}

// The current action's maximum rows (Search and Direct DBMS actions), expanded; 0 for any
// other action, none, or a text that is no number.
uint32_t CurrentMaxRows(TQueryThread* request) {
    TQuerySpecification* action = request->GetCurrentAction();
    if (action == nullptr) {
        return 0;
    }
    CText text;
    if (action->GetKind() == kKindSearch) {
        if (const auto* search = dynamic_cast<const TSearchSpecification*>(action)) {
            search->GetMaxRows(text);
        }
    } else if (action->GetKind() == kKindDirectDBMS) {
        if (const auto* custom = dynamic_cast<const TCustomSpecification*>(action)) {
            custom->GetMaxRows(text);
        }
    }
    // The stored text may itself hold tags, so it is expanded before it is read as a number.
    request->ExpandMetaTags(&text, {});
    return text.ToUInt();
}

// The start row is held as text and expanded in the same way. Rows count from 1, so a text that
// yields 0 is taken as row 1.
uint32_t CurrentStartRow(TQueryThread* request) {
    CText text;
    request->GetStartRowText(&text);
    request->ExpandMetaTags(&text, {});
    const uint32_t row = text.ToUInt();
    return row == 0 ? 1 : row;
}

// A page's value written inside a double-quoted HTML attribute.
void AppendAttributeValue(std::string* out, const CText& value) {
    const char* bytes = value.GetString();
    for (uint32_t i = 0; bytes != nullptr && i < value.GetCharCount(); ++i) {
        // A double quote would end the attribute early, so it alone is replaced; other bytes are
        // copied as they are.
        if (bytes[i] == '"') {
            out->append("&quot;");
        } else {
            out->push_back(bytes[i]);
        }
    }
}

void AppendText(std::string* out, const CText& text) {
    if (!text.IsEmpty()) {
        out->append(text.GetString(), text.GetCharCount());
    }
}

// Builds a one-button form for either direction; next selects the default caption and the target
// row. An early call returns false and leaves output untouched.
bool PagingTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request, bool next) {
    if (early) {
        return false;
    }
    CText format;
    CText name;
    CText search;
    CText post;
    CText image;
    if (!tags->GetAttribute("FORMAT", 0, &format, true)) {
        format.AssignString(next ? "Next %d Matches" : "Previous %d Matches");
    }
    tags->GetAttribute("NAME", 1, &name, true);
    tags->GetAttribute("SEARCH", 2, &search, true);
    tags->GetAttribute("POST", 3, &post, true);
    tags->GetAttribute("IMAGE", 4, &image, true);
    if (name.IsEmpty()) {
        name.AssignString("start");
    }
    const uint32_t maxRows = CurrentMaxRows(request);
    const int64_t startRow = CurrentStartRow(request);
    // Worked out in 64 bits, so that going back past the first row gives a negative number and not
    // a wrapped one. With 25 rows a page, row 51 leads on to 76 and back to 26; from row 10, 10 -
    // 25 = -15 is raised to 1. A maximum of 0 keeps the current row.
    const int64_t start =
        next ? startRow + maxRows : (startRow - maxRows > 1 ? startRow - maxRows : 1);

    std::string form("<FORM METHOD=POST ACTION=\"");
    CText scriptPath;
    CText filePath;
    request->GetScriptPath(&scriptPath);
    request->GetCurrentFilePath(&filePath);
    AppendAttributeValue(&form, scriptPath);
    AppendAttributeValue(&form, filePath);
    form.push_back('?');
    AppendAttributeValue(&form, name);
    form.push_back('=');
    form.append(std::to_string(start));
    if (!search.IsEmpty()) {
        form.push_back('&');
        AppendAttributeValue(&form, search);
    }
    form.append("\"><INPUT TYPE=");
    // Both branches stop inside an open VALUE quote, which the caption fills and the text after it
    // closes.
    if (!image.IsEmpty()) {
        form.append("IMAGE SRC=\"");
        AppendAttributeValue(&form, image);
        form.append("\" VALUE=\"");
    } else {
        form.append("SUBMIT VALUE=\"");
    }
    // The caption is page text: one integer conversion is filled, any other "%" stays text.
    CText caption;
    // The count is unsigned, so values above INT32_MAX are clamped to keep the caption from
    // showing a negative number.
    FormatNavigationLabel(format, static_cast<int32_t>(maxRows > INT32_MAX ? INT32_MAX : maxRows),
                          &caption);
    AppendAttributeValue(&form, caption);
    form.append("\">");
    // POST goes in as markup ahead of the closing tag, so it can add fields to the form.
    AppendText(&form, post);
    form.append("</FORM>");
    output->AssignBytes(form.data(), static_cast<uint32_t>(form.size()));
    return true;
}

}  // namespace

// Serves both tags, told apart by the tag name: @GETPARAM is tied to the "method" scope, while
// @VAR takes its scope from an attribute. The steps run in order: look up, hide, select an
// element, render, format.
bool VarTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    const bool parameter = tags->GetTagName().EqualsCase(CText("@GETPARAM"), false);
    CText name;
    CText type;
    CText element;
    CText scope;
    ReadExpandedAttribute(tags, request, "NAME", 1, &name, false);
    ReadExpandedAttribute(tags, request, "TYPE", 0, &type, false);
    ReadExpandedAttribute(tags, request, "ELEMENT", 0, &element, false);
    if (parameter) {
        // A missing parameter is reported as an error, yet the tag counts as handled and leaves
        // empty text.
        if (!request->HasMethodParameter(name)) {
            request->ReportError(-8);
            return true;
        }
        scope.AssignString("method");
    } else {
        ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
        if (!CheckTagScope(request, scope, name)) {
            return false;
        }
    }
    if (name.IsEmpty()) {
        return true;
    }
    if (IsObjectReference(name)) {
        ReferenceToScopedName(&name);
    }
    // Must come before the rendering test below, which reads this flag back through IsDisplay.
    if (type.EqualsCase(CText("TEXT"), false) && displayText != nullptr) {
        *displayText = 1;
    }
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return true;
    }
    // The look-up gets a copy by pointer and may change it; RenderVariable later needs the scope
    // as the page gave it.
    CText lookupScope(scope);
    int32_t code = kScopeUnknown;
    uint32_t flags = 0;
    server->ReadVariableText(request, name, &lookupScope, output, &code, &flags);
    // The look-up has already filled output, so a hidden value is wiped here, before it can be
    // rendered or formatted.
    if ((flags & kHiddenValueFlag) != 0) {
        output->Clear();
        return true;
    }
    const bool reference = IsObjectReference(*output);
    if (!element.IsEmpty() && reference) {
        // The selector goes in just before the first ">": with ">" at index 9 and ELEMENT 2, "
        // element=2" starts at index 9 and the ">" follows it.
        const int32_t close = output->Find(">", 0, true);
        if (close > 0) {
            CText selector(" element=");
            selector.AppendText(element);
            output->ReplaceText(static_cast<uint32_t>(close), 0, selector);
        }
    }
    // Rendering replaces the reference in output with its display form, and encoding is switched
    // off so that this markup reaches the page intact.
    if (IsDisplay(displayText) && reference) {
        RenderVariable(request, tags, name, scope, output);
        *htmlEncode = false;
    }
    CText format;
    // Comes last, so the format applies to the rendered text where there is any.
    if (ReadExpandedAttribute(tags, request, "FORMAT", 0, &format, false)) {
        ApplyFormatAttribute(nullptr, request, output, &format, "VAR");
    }
    return true;
}

bool MaxRowsTagHandler(bool early, CText* output, CTagIterator*, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    output->AssignUnsigned(CurrentMaxRows(request));
    return true;
}

// Paging forward and back share PagingTag and differ only in its last argument.
bool NextTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    return PagingTag(early, output, tags, request, true);
}

bool PrevTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    return PagingTag(early, output, tags, request, false);
}
