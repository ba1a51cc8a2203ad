/*
 * Turns the element children of an XML file's root into heap-allocated tools, kept in file order
 * and looked up by position. The path has to be set before loading, and the list owns its tools
 * until they are deleted together.
 */
#include "studio/texteditor/core/html_tools_cache.h"

#include <memory>

#include "base/paths.h"
#include "model/action_xml.h"
#include "storage/disk_file.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "xmltree/dom.h"

// Adds to the tools already held: a second load without DeleteTools in between puts the new ones
// behind the old, where the button positions no longer reach them.
bool HTMLToolsCache::Load() {
    const std::unique_ptr<dom::Document> document = ReadCacheDocument(TextOrEmpty(path));
    const dom::Element* root = document->getDocumentElement();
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

// The cache keeps ownership; the pointer dangles once DeleteTools has run.
const HTMLTool* HTMLToolsCache::GetTool(int index) const {
    if (index < 0 || size_t(index) >= tools.size())
        return nullptr;
    return tools[size_t(index)];
}

void HTMLToolsCache::DeleteTools() {
    for (HTMLTool* tool : tools)
        delete tool;
    // Emptying the list keeps the destructor's own call from deleting the same tools again.
    tools.clear();
}
