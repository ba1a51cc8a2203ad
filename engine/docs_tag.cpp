// @DOCS: the HTML documentation of an application or class file, while the "docsSwitch"
// setting allows it.

#include "engine/builtin_tags.h"
#include "engine/query_docs.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "foundation/ascii_compare.h"

namespace {

constexpr int32_t kFeatureDisabled = -401;

bool IsSwitchOn(const CText& value) {
    return value.IsEmpty() ||
           AsciiCompareBytesNoCase(std::string_view(value.GetString(), value.GetCharCount()),
                                   "on") == 0;
}

}  // namespace

bool DocsTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                    bool*, TQueryThread* request) {
    if (early || output == nullptr || tags == nullptr || request == nullptr) {
        return false;
    }
    output->Clear();
    CText docsSwitch;
    request->GetFeatureSwitch("docsSwitch", docsSwitch);
    if (!IsSwitchOn(docsSwitch)) {
        request->ReportError(kFeatureDisabled, "<@DOCS> is not available");
        return true;
    }
    CText file;
    ReadExpandedAttribute(tags, request, "FILE", 1, &file, false);
    TQueryDocs docs;
    if (docs.Open(request, file) == 0) {
        docs.WriteDocs(output);
        // The documentation is HTML of its own making: encoding it would show the markup.
        if (htmlEncode != nullptr) {
            *htmlEncode = false;
        }
    }
    return true;
}
