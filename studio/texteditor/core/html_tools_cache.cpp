#include "studio/texteditor/core/html_tools_cache.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "foundation/paths.h"
#include "model/action_xml.h"
#include "storage/disk_file.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "xmltree/dom.h"

namespace {

bool ReadVersion(const std::string& text, uint32_t& version) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(start, &end, 16);
    if (end == start || errno == ERANGE || value > 0xFFFFFFFFull ||
        text.find('-') < size_t(end - start))
        return false;
    version = uint32_t(value);
    return true;
}

}  // namespace

bool HTMLToolsCache::Load() {
    TDataFile file;
    const CText native(ToNativePath(TextOrEmpty(path)).c_str());
    const uint16_t status = file.Open(&native, 1);
    if (status != 0)
        throw uint16_t(status);
    const std::string bytes(reinterpret_cast<const char*>(file.GetMemoryBytes()), file.GetSize());
    file.Close();
    std::unique_ptr<dom::Document> document(
        dom::DOMImplementation::createDocument(bytes.data(), bytes.size(), true));
    if (!document)
        throw ErrorCode(kSnippetNotXml);
    const dom::Element* root = document->getDocumentElement();
    uint32_t version = 0;
    if (root == nullptr || !ReadVersion(root->getAttribute("Version"), version) || version != 1)
        throw ErrorCode(kSnippetBadFile);
    for (const dom::Node* node = root->getFirstChild(); node != nullptr;
         node = node->getNextSibling()) {
        // A comment between tools is no tool: it would move every later tool one button on.
        if (node->getNodeType() != dom::Node::ELEMENT_NODE)
            continue;
        const auto* element = static_cast<const dom::Element*>(node);
        CText id;
        CText name;
        CText text;
        ReadChildText(element, "ToolID", id);
        ReadChildText(element, "ToolName", name);
        ReadChildText(element, "ToolText", text);
        auto* tool = new HTMLTool(element->getAttribute("PopupWindow") == "TRUE", id.ToUInt(),
                                  MakeStdString(name));
        if (!text.IsEmpty())
            tool->text = MakeStdString(text);
        tools.push_back(tool);
    }
    return true;
}

const HTMLTool* HTMLToolsCache::GetTool(int index) const {
    if (index < 0 || size_t(index) >= tools.size())
        return nullptr;
    return tools[size_t(index)];
}

void HTMLToolsCache::DeleteTools() {
    for (HTMLTool* tool : tools)
        delete tool;
    tools.clear();
}
