/*
 * Turns a request's variables into text for the page and builds the small POST form used for
 * navigation. RenderVariable looks a variable up and picks the rendering by kind and flags: arrays
 * go through RenderArray, documents through RenderDocument, and object references become a
 * bracketed marker. Its text argument works in both directions, since a document's node selector
 * is read from it before the result replaces it. FormatVariableForDisplay gives the short form,
 * with markers in place of array and document contents. BuildNavigationForm is separate from these
 * and relies on FormatNavigationLabel, which fills a number into a caller's label without handing
 * the whole label to printf.
 */
#include "engine/request_output.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "xmltree/document.h"
#include "xmltree/element.h"
#include "xmltree/xpointer.h"

namespace {

// The view borrows the text's buffer, so it must not outlive the text or be kept across a change
// to it. The length comes from the count, so an embedded zero byte does not cut it short.
std::string_view BytesOf(const CText& text) {
    return text.IsEmpty() ? std::string_view()
                          : std::string_view(text.GetString(), text.GetCharCount());
}

std::string_view BytesOf(const Scalar& scalar) {
    const char* data = scalar.GetData();
    return data != nullptr ? std::string_view(data, scalar.GetLength()) : std::string_view();
}

const char* CharsOf(const CText& text) {
    return text.IsEmpty() ? "" : text.GetString();
}

void AssignTo(CText* out, std::string_view bytes) {
    out->AssignBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The document's root element, or the nodes the reference text's ELEMENT selector picks; false
// (with -903 reported) when the selector cannot be read.
bool SelectDocumentNodes(TQueryThread* request, dom::Document* document, const CText& reference,
                         dom::Pointed* nodes) {
    // Stays empty when the text holds no @__REF tag or the tag gives no ELEMENT; that case means
    // the root element.
    CText specifier;
    {
        CText copy(reference);  // the iterator works on the text it is given
        CTagIterator tags(&copy);
        if (tags.FindTag(CText("@__REF"))) {
            tags.GetAttribute("ELEMENT", 0, &specifier, true);
        }
    }
    if (specifier.IsEmpty()) {
        // A document without a root leaves the list empty and still counts as success, so it
        // renders as empty text.
        if (dom::Element* root = document->getDocumentElement()) {
            nodes->push_back(root);
        }
        return true;
    }
    if (dom::XPointer::selectNodes(document, specifier.GetString(), *nodes) != 0) {
        request->ReportError(-903, &specifier);
        return false;
    }
    return true;
}

// On entry text holds the reference whose selector is read; on success it is overwritten with the
// markup. If the pointer text yields no document or the selector fails, it keeps its old content.
// The cast relies on the caller having checked the kDocument flag.
void RenderDocument(TQueryThread* request, const Scalar& scalar, CText* text) {
    const std::string_view pointer = BytesOf(scalar);
    auto* document = static_cast<dom::Document*>(
        ParseObjectPointerText(pointer.data(), static_cast<uint32_t>(pointer.size())));
    if (document == nullptr) {
        return;
    }
    dom::Pointed nodes;
    if (!SelectDocumentNodes(request, document, *text, &nodes)) {
        return;
    }
    std::ostringstream stream;
    // The selected nodes are written one after another with nothing between them.
    for (const dom::Node* node : nodes) {
        node->output(stream, 0);
    }
    AssignTo(text, stream.str());
}

void RenderArray(TQueryThread* request, const CTagIterator* tag, const Array& array, CText* text) {
    // The order must match kSeparatorNames, because the loop fills separators by position and the
    // code below reads them by these constants.
    enum { kArrayPrefix, kArraySuffix, kRowPrefix, kRowSuffix, kCellPrefix, kCellSuffix };
    static const char* const kSeparatorNames[] = {"APREFIX", "ASUFFIX", "RPREFIX",
                                                  "RSUFFIX", "CPREFIX", "CSUFFIX"};
    CText separators[6];
    // Each separator starts as the value of the variable of that name, and an attribute on the tag
    // replaces it. Only the attribute is trimmed. Expansion comes last, so it runs once, on
    // whichever value won.
    for (int i = 0; i < 6; ++i) {
        ::GetVariableText(request, kSeparatorNames[i], "", &separators[i], 0);
        CText attribute;
        if (tag != nullptr && tag->GetAttribute(kSeparatorNames[i], 0, &attribute, true)) {
            attribute.TrimWhitespace(false);
            attribute.TrimWhitespace(true);
            separators[i].AssignText(attribute);
        }
        request->ExpandMetaTags(&separators[i], TExpandOptions{});
    }
    CText cells;
    // Cell values are data, not markup: they are written encoded so that a stored value cannot
    // open tags in the page.
    if (!array.FormatText(cells, CharsOf(separators[kRowPrefix]), CharsOf(separators[kRowSuffix]),
                          CharsOf(separators[kCellPrefix]), CharsOf(separators[kCellSuffix]),
                          false)) {
        text->Clear();
        return;
    }
    std::string result(BytesOf(separators[kArrayPrefix]));
    result.append(BytesOf(cells));
    result.append(BytesOf(separators[kArraySuffix]));
    AssignTo(text, result);
}

// Reads one integer conversion at format[start] ('%'): flags, a width and a precision of at
// most two digits, a length modifier, and d i u o x X. *pattern receives the conversion without
// the length modifier, unsigned tells how its argument is to be passed.
bool ReadIntegerConversion(std::string_view format, size_t start, size_t* end, std::string* pattern,
                           bool* isUnsigned) {
    // The out parameters are written only on success, so after a false return the caller's
    // position is still good. For example "%05ld" gives the pattern "%05d" and an end just past
    // the d.
    size_t i = start + 1;
    std::string out("%");
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string::npos) {
        out.push_back(format[i++]);
    }
    // Consumes the whole run of digits but accepts at most two: "%12d" passes and "%100d" is
    // refused. No digits at all is also fine.
    const auto readDigits = [&]() {
        size_t count = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            out.push_back(format[i++]);
            ++count;
        }
        return count <= 2;
    };
    if (!readDigits()) {
        return false;
    }
    if (i < format.size() && format[i] == '.') {
        out.push_back(format[i++]);
        if (!readDigits()) {
            return false;
        }
    }
    // The two-letter modifiers come first because the first match ends the loop; with "h" ahead,
    // "%hhd" would stop at the second h. The modifier is left out of the pattern because the
    // caller passes a plain 32-bit value, which "%lld" would read at the wrong size.
    for (const char* modifier : {"hh", "ll", "h", "l", "j", "z", "t"}) {
        if (format.substr(i).starts_with(modifier)) {
            i += std::char_traits<char>::length(modifier);
            break;
        }
    }
    // Conversions such as %s or %n, and a "*" width, end here, since the caller has just one
    // integer to pass.
    if (i >= format.size() || std::string_view("diouxX").find(format[i]) == std::string::npos) {
        return false;
    }
    const char conversion = format[i];
    out.push_back(conversion);
    *isUnsigned = conversion != 'd' && conversion != 'i';
    *pattern = out;
    *end = i + 1;
    return true;
}

}  // namespace

// An array of 3 rows and 2 columns shows as "[Array:3x2]". For a kind that is neither array nor
// scalar it returns false and leaves out untouched.
bool FormatVariableForDisplay(const Variable& variable, CText* out) {
    if (variable.GetKind() == Variable::kKindArray) {
        const auto& array = static_cast<const Array&>(variable);
        const std::string text = "[Array:" + std::to_string(array.GetRows()) + "x" +
                                 std::to_string(array.GetColumns()) + "]";
        AssignTo(out, text);
        return true;
    }
    if (variable.GetKind() != Variable::kKindScalar) {
        return false;
    }
    const auto& scalar = static_cast<const Scalar&>(variable);
    const uint32_t flags = scalar.GetFlags();
    if ((flags & Variable::kDocument) != 0) {
        out->AssignString("[DOM]");
    } else if ((flags & Variable::kObjectReference) != 0) {
        std::string text("[Object: ");
        text.append(BytesOf(scalar));
        text.push_back(']');
        AssignTo(out, text);
    } else if ((flags & Variable::kNullObject) != 0) {
        out->AssignString("[Object: NULL]");
    } else {
        AssignTo(out, BytesOf(scalar));
    }
    return true;
}

// When the variable is not found, or is neither array nor scalar, text keeps what the caller put
// there.
void RenderVariable(TQueryThread* request, const CTagIterator* tag, const CText& name,
                    const CText& scope, CText* text) {
    if (request == nullptr || text == nullptr || request->GetServerContext() == nullptr) {
        return;
    }
    // The looked-up variable is owned here and deleted on return, so no reference or view into it
    // may be kept.
    std::unique_ptr<Variable> variable(
        request->GetServerContext()->FindVariable(request, CharsOf(name), CharsOf(scope)));
    if (!variable) {
        return;
    }
    if (variable->GetKind() == Variable::kKindArray) {
        RenderArray(request, tag, static_cast<const Array&>(*variable), text);
        return;
    }
    if (variable->GetKind() != Variable::kKindScalar) {
        return;
    }
    const auto& scalar = static_cast<const Scalar&>(*variable);
    const uint32_t flags = scalar.GetFlags();
    // Tested before the flags, so a scalar without data renders as empty text even if it is
    // flagged as an object.
    if (scalar.GetData() == nullptr) {
        text->Clear();
    } else if ((flags & Variable::kDocument) != 0) {
        RenderDocument(request, scalar, text);
    } else if ((flags & (Variable::kObjectReference | Variable::kNullObject)) != 0) {
        std::string marker("[Object: ");
        if ((flags & Variable::kNullObject) != 0) {
            marker.append("NULL");
        } else {
            marker.append(BytesOf(scalar));
        }
        marker.push_back(']');
        AssignTo(text, marker);
    } else {
        AssignTo(text, BytesOf(scalar));
    }
}

// Only the first integer conversion is filled in; later ones stay as literal text. "Page %03d of
// %d" with 7 becomes "Page 007 of %d", and "%%" becomes a single percent sign.
void FormatNavigationLabel(const CText& labelFormat, int32_t value, CText* out) {
    const std::string_view format = BytesOf(labelFormat);
    std::string result;
    bool filled = false;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            result.push_back(format[i++]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            result.push_back('%');
            i += 2;
            continue;
        }
        size_t end = 0;
        std::string conversion;
        bool isUnsigned = false;
        if (!filled && ReadIntegerConversion(format, i, &end, &conversion, &isUnsigned)) {
            // Two-digit widths and precisions keep every conversion well inside the buffer.
            char number[256];
            const int length =
                isUnsigned ? std::snprintf(number, sizeof number, conversion.c_str(),
                                           static_cast<unsigned int>(value))
                           : std::snprintf(number, sizeof number, conversion.c_str(), value);
            // A length of zero is possible: "%.0d" prints nothing for the value 0. The conversion
            // still counts as the filled one.
            if (length > 0) {
                result.append(number, static_cast<size_t>(length));
            }
            filled = true;
            i = end;
            continue;
        }
        // A percent sign that starts no accepted conversion is copied alone, and the characters
        // after it are then read as ordinary text.
        result.push_back(format[i++]);
    }
    AssignTo(out, result);
}

// The form is assembled in a local string and assigned at the end, so out may be the same object
// as one of the inputs. Without a request the action starts directly at the question mark.
// Parameter "pg" with extra "a=1" gives "?pg=2&a=1".
void BuildNavigationForm(TQueryThread* request, CText* out, const CText& labelFormat,
                         const CText& parameterName, const CText& extraArguments,
                         const CText& trailingHtml, const CText& imageUrl) {
    if (out == nullptr) {
        return;
    }
    std::string form("<FORM METHOD=POST ACTION=\"");
    if (request != nullptr) {
        CText scriptPath;
        CText filePath;
        request->GetScriptPath(&scriptPath);
        request->GetCurrentFilePath(&filePath);
        form.append(BytesOf(scriptPath));
        form.append(BytesOf(filePath));
    }
    form.push_back('?');
    form.append(BytesOf(parameterName));
    form.append("=2");
    if (!extraArguments.IsEmpty()) {
        form.push_back('&');
        form.append(BytesOf(extraArguments));
    }
    form.append("\"><INPUT TYPE=");
    // Both branches leave the VALUE attribute open; the label and the closing quote follow below.
    if (!imageUrl.IsEmpty()) {
        form.append("IMAGE SRC=\"");
        form.append(BytesOf(imageUrl));
        form.append("\" VALUE=\"");
    } else {
        form.append("SUBMIT VALUE=\"");
    }
    CText label;
    // The number passed is always 0, so a label "Go %d" reads "Go 0".
    FormatNavigationLabel(labelFormat, 0, &label);
    form.append(BytesOf(label));
    form.append("\">");
    form.append(BytesOf(trailingHtml));
    form.append("</FORM>");
    AssignTo(out, form);
}
