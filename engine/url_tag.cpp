// @URL: fetches a document over HTTP while the page is built. The rows of a POSTARGARRAY become a
// form-encoded body, each name and value encoded, so that a "&" or "=" inside one stays inside
// its field. The HTTP client refuses a CR or LF in the request line and headers.

#include <memory>

#include "engine/builtin_tags.h"
#include "engine/encoders.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

// Encodes in a local copy, so the "&" and "=" the caller has already put into out are not encoded
// with it. Passing the length keeps zero bytes inside a value.
void AppendFormEncoded(CText* out, const char* bytes, uint32_t length) {
    CText text;
    text.AssignBytes(bytes, length);
    TEncodeDecode(&text).Encode(kEncodeUrl);
    out->AppendText(text);
}

}  // namespace

bool UrlTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*, bool*,
                   TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    // Set before the attributes are read, so it holds for the early error returns below as well.
    if (htmlEncode != nullptr) {
        *htmlEncode = false;
    }
    CText location, base, userAgent, from, userName, password, postArgs, arrayName, wait, detailed;
    const bool hasLocation = ReadExpandedAttribute(tags, request, "LOCATION", 1, &location, false);
    ReadExpandedAttribute(tags, request, "BASE", 0, &base, false);
    ReadExpandedAttribute(tags, request, "USERAGENT", 0, &userAgent, false);
    ReadExpandedAttribute(tags, request, "FROM", 0, &from, false);
    ReadExpandedAttribute(tags, request, "USERNAME", 0, &userName, false);
    ReadExpandedAttribute(tags, request, "PASSWORD", 0, &password, false);
    ReadExpandedAttribute(tags, request, "POSTARGS", 0, &postArgs, true);
    const bool hasArray =
        ReadExpandedAttribute(tags, request, "POSTARGARRAY", 0, &arrayName, false);
    ReadExpandedAttribute(tags, request, "WAITFORRESULT", 0, &wait, false);
    ReadExpandedAttribute(tags, request, "DETAILEDRESPONSE", 0, &detailed, false);
    // Without POSTARGS the request is a GET. Naming a POSTARGARRAY makes it a POST below, even if
    // no row of the array ends up in the body.
    bool get = postArgs.IsEmpty();

    if (hasArray && !arrayName.IsEmpty()) {
        get = false;
        // found owns the array, and the plain pointer taken from it below is valid only while
        // found lives. The kind test has to come before the cast.
        std::unique_ptr<Variable> found(FindRequestVariable(request, arrayName, CText()));
        if (!found || found->GetKind() != Variable::kKindArray) {
            request->ReportError(-614, "@URL");
            return true;
        }
        const auto* array = static_cast<const Array*>(found.get());
        if (array->GetColumns() != 2) {
            request->ReportError(-625);
            return true;
        }
        CText pairs;
        // Row 0 is the header row and is not sent, so rows count from 1 up to and including
        // GetRows.
        for (uint32_t row = 1; row <= array->GetRows(); ++row) {
            const uint32_t nameLength = array->GetElementLength(row, 1);
            const uint32_t valueLength = array->GetElementLength(row, 2);
            const char* nameBytes = array->GetElementData(row, 1);
            const char* valueBytes = array->GetElementData(row, 2);
            // A row needs both a name and a value; a field with an empty value is left out, not
            // sent as "name=".
            if (nameBytes == nullptr || valueBytes == nullptr || nameLength == 0 ||
                valueLength == 0) {
                continue;
            }
            // Testing the text and not the row number avoids a leading "&" when the first rows
            // were skipped. Rows (a, 1), (b, empty) and (c, 3) give "a=1&c=3".
            if (!pairs.IsEmpty()) {
                pairs.AppendString("&");
            }
            AppendFormEncoded(&pairs, nameBytes, nameLength);
            pairs.AppendString("=");
            AppendFormEncoded(&pairs, valueBytes, valueLength);
        }
        if (!pairs.IsEmpty()) {
            // The array's fields follow those of POSTARGS: "x=0" and the pairs above become
            // "x=0&a=1&c=3". POSTARGS itself is not encoded here.
            if (!postArgs.IsEmpty()) {
                postArgs.AppendString("&");
            }
            postArgs.AppendText(pairs);
        }
    }
    // Tested after the array, so a bad array is reported even when there is no location to fetch.
    if (!hasLocation || location.IsEmpty()) {
        return true;
    }
    // The two flags have opposite defaults: the fetch waits unless WAITFORRESULT is "false", and
    // gives the plain body unless DETAILEDRESPONSE is "true". A failed fetch also returns text,
    // which becomes the output.
    output->AssignText(request->FetchUrl(location, base, userAgent, from, userName, password, get,
                                         postArgs, !EqualsWord(wait, "false"),
                                         EqualsWord(detailed, "true")));
    return true;
}
