#pragma once
// The texts of the HTML tools bar: a small read-only XML file beside the program whose root
// holds one element per tool, in button order. The n-th tool element (from 0) belongs to the
// n-th button whatever its ToolID says, so a file keeps empty elements at the places of the
// buttons that open dialogs.
//
// Load reports failure by exception, as SnippetCache::Load does: a 16-bit file status,
// kSnippetNotXml or kSnippetBadFile.
//
// Thread-safety: none; the cache lives with the main frame on the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text.h"

class HTMLTool {
public:
    HTMLTool(bool popupWindow, uint32_t toolId, std::string toolName)
        : popup(popupWindow), id(toolId), name(std::move(toolName)) {}
    virtual ~HTMLTool() = default;

    // Set only by the attribute value "TRUE" exactly; nothing in the studio reads it.
    bool popup = false;
    uint32_t id = 0;
    // The text the button inserts; empty inserts nothing.
    std::string text;
    std::string name;
};

class HTMLToolsCache {
public:
    HTMLToolsCache() = default;
    HTMLToolsCache(const HTMLToolsCache&) = delete;
    HTMLToolsCache& operator=(const HTMLToolsCache&) = delete;
    virtual ~HTMLToolsCache() { DeleteTools(); }

    // The file's path in the program's stored form.
    void SetPath(const CText& value) { path = value; }
    const CText& GetPath() const { return path; }

    // Appends one tool per child element of the root; true. Throws as the header says, with no
    // tool appended.
    bool Load();
    // Null when the index is negative or past the last tool.
    const HTMLTool* GetTool(int index) const;
    int GetToolCount() const { return int(tools.size()); }
    void DeleteTools();

private:
    std::vector<HTMLTool*> tools;
    CText path;
};
