#pragma once
// A catalogue of the current data source held in memory as the data-source view holds it, and
// the builder snippets read from the shipped library through the snippet cache.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "studio/builders/core/page_models.h"
#include "studio/catalogue_in_memory.h"
#include "studio/shell/core/sql_names.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "studio/workspace/core/table_column_info.h"
#include "support/source_folder.h"

namespace corvane::test {

class BuilderCatalogue : public CatalogueInMemory, public builders::CCatalogTableColumns {
public:
    void AddColumn(const char* table, const char* name, const char (&type)[5], int size, bool key) {
        TColumnCatalogRec column;
        column.Init();
        column.SetCatalogFirstName(table, -1);
        column.SetColumnName(name, -1);
        column.typeCode = MakeTypeCode(type);
        column.precision = size;
        column.length = size;
        column.primaryKey = key ? 1 : 0;
        columns_.push_back(column);
    }

    void ListColumns(const TTableCatalogRec& table,
                     std::vector<const TColumnCatalogRec*>& columns) override {
        for (const TColumnCatalogRec& c : columns_) {
            if (CString(c.table).CompareNoCase(table.table) == 0)
                columns.push_back(&c);
        }
    }
};

inline std::string Body(const SnippetRecord& record) {
    const CText text = record.GetText();
    return std::string(text.PointerAt(0), text.GetCharCount());
}

// Installs a snippet source answering from the shipped builders.xml while it lives.
class ShippedBuilderSnippets {
public:
    ShippedBuilderSnippets() {
        SnippetCache cache;
        cache.SetPath((RepositoryFolder() + "/studio/shell/share/corvane-studio/Snippets/"
                                            "builders.xml")
                          .c_str());
        cache.Load();
        for (SnippetObject* object : cache.GetObjects()) {
            if (object->isFolder)
                continue;
            std::string path = object->GetName();
            for (SnippetFolder* folder = object->parent; folder != nullptr; folder = folder->parent)
                path = std::string(folder->GetName()) + "\\" + path;
            texts_.emplace_back(path, Body(*static_cast<SnippetRecord*>(object)));
        }
        before_ = builders::SetSnippetTextSource([this](const CString& path, CString& text) {
            for (const auto& [held, body] : texts_) {
                if (path == held.c_str()) {
                    text = body.c_str();
                    return TRUE;
                }
            }
            return FALSE;
        });
    }
    ~ShippedBuilderSnippets() { builders::SetSnippetTextSource(std::move(before_)); }
    size_t Count() const { return texts_.size(); }

private:
    std::vector<std::pair<std::string, std::string>> texts_;
    builders::SnippetTextSource before_;
};

}  // namespace corvane::test
