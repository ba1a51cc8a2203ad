// The document query tags: @ELEMENTNAME, @ELEMENTATTRIBUTE, @ELEMENTVALUE and
// @ELEMENTATTRIBUTES read from the elements an XPointer location selects in a variable's
// document. One element gives a text, several (or TYPE=ARRAY) an array with a row per element.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/document_variable.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "model/action_xml.h"
#include "xmltree/dom.h"

namespace {

// Reads names, attributes and text out of a document without changing it. The four handlers at the
// end pass their Query value to Run, which does nothing in the early pass and otherwise calls
// QueryElements under GuardedTag. QueryElements works in stages: it reads the tag's attributes,
// finds the document, turns the location into a checked list of elements, then writes a text to
// output or fills an array for ReturnArrayResult. A failure up to that check is reported and
// returns false before output is written.
enum class Query { kName, kAttribute, kValue, kAttributes };

// Row 0 and column 0 take the labels, so data cells count from 1 in both directions.
void SetCell(Array* array, uint32_t row, uint32_t column, const std::string& text) {
    array->SetElement(row, column, text.data(), static_cast<uint32_t>(text.size()));
}

// kAttributes does not come through here, because QueryElements builds its table itself; the
// default branch therefore serves kValue.
std::string ValueOf(const dom::Element& element, Query query, const std::string& attribute) {
    switch (query) {
        case Query::kName:
            return element.getTagName();
        case Query::kAttribute:
            return element.getAttribute(attribute);
        default: {
            CText text;
            ReadElementText(&element, text);
            return std::string(TextOrEmpty(text), text.GetCharCount());
        }
    }
}

bool QueryElements(CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
                   TQueryThread* request, Query query) {
    CText object;
    CText scope;
    CText element;
    CText attribute;
    CText type;
    ReadExpandedAttribute(tags, request, "OBJECT", 0, &object, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    ReadExpandedAttribute(tags, request, "ELEMENT", 0, &element, false);
    // For the other queries the attribute name stays empty and is not used.
    if (query == Query::kAttribute) {
        ReadExpandedAttribute(tags, request, "ATTRIBUTE", 0, &attribute, false);
    }
    tags->GetAttribute("TYPE", 0, &type, true);
    // Case does not matter in TYPE. TEXT sets just the display flag, so two selected elements
    // still give an array. With any value other than ARRAY, the selection decides whether an array
    // is built.
    const bool asText = AsciiCompareNoCase(TextOrEmpty(type), "TEXT") == 0;
    const bool asArray = AsciiCompareNoCase(TextOrEmpty(type), "ARRAY") == 0;
    if (asText && displayText != nullptr) {
        *displayText = 1;
    }
    dom::Document* document = FindDocumentVariable(request, object, scope);
    if (document == nullptr) {
        request->ReportError(-2, &object);
        return false;
    }
    dom::Pointed selected;
    // A location that can be read but selects nothing is no error here; it leaves the list empty,
    // as does a document without a root when ELEMENT is missing.
    if (!element.IsEmpty()) {
        if (dom::XPointer::selectNodes(document, element.GetString(), selected) != 0) {
            request->ReportError(-903, &element);
            return false;
        }
    } else if (dom::Element* root = document->getDocumentElement()) {
        selected.push_back(root);
    }
    std::vector<const dom::Element*> elements;
    for (const dom::Node* node : selected) {
        if (node == nullptr) {
            continue;
        }
        // One text, attribute or other non-element node refuses the whole query. The cast below
        // relies on this test.
        if (node->getNodeType() != dom::Node::ELEMENT_NODE) {
            request->ReportError(-903, &element);
            return false;
        }
        elements.push_back(static_cast<const dom::Element*>(node));
    }
    const std::string attributeName(TextOrEmpty(attribute), attribute.GetCharCount());
    // Declared outside the try block so that the rows filled before an exception are still there
    // to return afterwards.
    std::unique_ptr<Array> array;
    try {
        if (query != Query::kAttributes) {
            // Three elements make a 3 by 1 array and one element makes a text. No elements make an
            // empty text, or an array of 0 rows with TYPE=ARRAY.
            if (elements.size() > 1 || asArray) {
                array = MakeResultArray(request, elements.size(), 1);
                if (!array) {
                    return false;
                }
            }
            // Lives outside the loop because the text case writes it after the loop; there it
            // holds the value of the single element, or stays empty when none was selected.
            std::string value;
            for (uint32_t i = 0; i < elements.size(); ++i) {
                value = ValueOf(*elements[i], query, attributeName);
                if (array) {
                    SetCell(array.get(), i + 1, 1, value);
                }
            }
            if (!array) {
                output->AssignBytes(value.data(), static_cast<uint32_t>(value.size()));
            }
        } else {
            // The table takes two passes, since its width must be known before the array is made.
            // This pass gathers the distinct attribute names in the order they are first met:
            // elements with x, y and then y, z give x, y, z, so a 2 by 3 array.
            std::vector<std::string> names;
            for (const dom::Element* each : elements) {
                const dom::NamedNodeMap map = each->getAttributes();
                for (uint32_t a = 0; a < map.length(); ++a) {
                    const auto* attr = static_cast<const dom::Attr*>(map.item(a));
                    if (attr != nullptr &&
                        std::find(names.begin(), names.end(), attr->getName()) == names.end()) {
                        names.push_back(attr->getName());
                    }
                }
            }
            // Without TYPE=ARRAY, elements that carry no attributes make no array, and the tag
            // succeeds without writing output.
            if (asArray || (!elements.empty() && !names.empty())) {
                array = MakeResultArray(request, elements.size(), names.size());
                if (!array) {
                    return false;
                }
                for (uint32_t c = 0; c < names.size(); ++c) {
                    SetCell(array.get(), 0, c + 1, names[c]);
                }
                for (uint32_t i = 0; i < elements.size(); ++i) {
                    SetCell(array.get(), i + 1, 0, elements[i]->getTagName());
                    const dom::NamedNodeMap map = elements[i]->getAttributes();
                    for (uint32_t a = 0; a < map.length(); ++a) {
                        const auto* attr = static_cast<const dom::Attr*>(map.item(a));
                        if (attr == nullptr) {
                            continue;
                        }
                        // The name is found because the first pass read the same elements. With
                        // the names x, y, z, attribute z is at index 2 and goes to column 3. Cells
                        // for attributes an element lacks are not set.
                        const auto at = std::find(names.begin(), names.end(), attr->getName());
                        SetCell(array.get(), i + 1, static_cast<uint32_t>(at - names.begin()) + 1,
                                attr->getValue());
                    }
                }
            }
        }
    } catch (const dom::DOMException&) {
        // What was gathered before the library failed is the answer.
    }
    if (array) {
        return ReturnArrayResult(request, tags, array.get(), output, htmlEncode, displayText);
    }
    return true;
}

bool Run(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
         TQueryThread* request, Query query) {
    if (early) {
        return false;
    }
    return GuardedTag(output, request, [&] {
        return QueryElements(output, tags, htmlEncode, displayText, request, query);
    });
}

}  // namespace

bool ElementNameTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                           int32_t* displayText, bool*, TQueryThread* request) {
    return Run(early, output, tags, htmlEncode, displayText, request, Query::kName);
}

bool ElementAttributeTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                int32_t* displayText, bool*, TQueryThread* request) {
    return Run(early, output, tags, htmlEncode, displayText, request, Query::kAttribute);
}

bool ElementValueTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                            int32_t* displayText, bool*, TQueryThread* request) {
    return Run(early, output, tags, htmlEncode, displayText, request, Query::kValue);
}

// Unlike the other three tags, this one returns an array even for a single element, as long as
// that element has an attribute.
bool ElementAttributesTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                                 int32_t* displayText, bool*, TQueryThread* request) {
    return Run(early, output, tags, htmlEncode, displayText, request, Query::kAttributes);
}
