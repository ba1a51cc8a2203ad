/*
 * Supplies builder tests with table columns, snippet texts and page columns. The fixture fills the
 * catalogue with tables and then with columns, which are tied to their table by name alone.
 * Snippet texts are copied once out of the library, and the installed source searches those copies
 * until its holder is destroyed and the previous source returns. The fixture deletes the
 * preferences file before and after each test, so that nothing stored there passes from one test
 * to the next.
 */
#pragma once
// A catalogue of the current data source held in memory as the data-source view holds it, and
// the builder snippets read from the shipped library through the snippet cache.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "data/catalog_records.h"
#include "studio/builders/core/page_models.h"
#include "studio/catalogue_in_memory.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/sql_names.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "studio/workspace/core/table_column_info.h"
#include "support/cstring_text.h"
#include "support/source_folder.h"

namespace corvane::test {

class BuilderCatalogue : public CatalogueInMemory, public builders::CCatalogTableColumns {
public:
    // The array parameter accepts a literal of exactly four characters plus its terminator, so a
    // type code of another length doesn't compile. One size fills both precision and length.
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

    // Matches on the table name alone, ignoring case: "emp" finds the columns of "EMP", and the
    // owner plays no part. Matches are appended in the order they were added, and the caller's
    // vector isn't cleared first.
    void ListColumns(const TTableCatalogRec& table,
                     std::vector<TColumnCatalogRec>& columns) override {
        for (const TColumnCatalogRec& c : columns_) {
            if (CString(c.table).CompareNoCase(table.table) == 0)
                columns.push_back(c);
        }
    }
};

// Copies by character count, so the result doesn't depend on a terminator; the local text keeps
// the characters alive during the copy.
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
            // Folders must be skipped before the cast to SnippetRecord below.
            if (object->isFolder)
                continue;
            std::string path = object->GetName();
            // Builds the path from the snippet upwards: S in folder B inside folder A becomes
            // "B\S", then "A\B\S".
            for (SnippetFolder* folder = object->parent; folder != nullptr; folder = folder->parent)
                path = std::string(folder->GetName()) + "\\" + path;
            texts_.emplace_back(path, Body(*static_cast<SnippetRecord*>(object)));
        }
        // The lambda holds this object's address, so the object must stay where it is while
        // installed. The path must match exactly, and a miss returns FALSE with the text
        // untouched.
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
    // Own copies of path and body, because the cache they came from ends with the constructor.
    std::vector<std::pair<std::string, std::string>> texts_;
    builders::SnippetTextSource before_;
};

}  // namespace corvane::test

// SCOTT.EMP and DEPT have one key column each, T two, NOKEY none.
class BuilderPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemovePreferences();
        catalogue.AddTable("SCOTT", "EMP");
        catalogue.AddColumn("EMP", "EMPNO", "long", 10, true);
        catalogue.AddColumn("EMP", "ENAME", "vcha", 20, false);
        catalogue.AddTable("", "DEPT");
        catalogue.AddColumn("DEPT", "DEPTNO", "long", 10, true);
        catalogue.AddColumn("DEPT", "DNAME", "vcha", 14, false);
        catalogue.AddTable("", "T");
        // The two keys of T stand on either side of a non-key column, so code that takes only
        // leading or adjacent keys shows up.
        catalogue.AddColumn("T", "K1", "long", 10, true);
        catalogue.AddColumn("T", "V", "vcha", 10, false);
        catalogue.AddColumn("T", "K2", "vcha", 10, true);
        catalogue.AddTable("", "NOKEY");
        catalogue.AddColumn("NOKEY", "A", "vcha", 5, false);
    }
    void TearDown() override { RemovePreferences(); }
    static void RemovePreferences() {
        CPreferencesFile file;
        // The result is ignored because the file may not exist.
        std::remove(ToNativePath(file.GetPath().Str()).c_str());
    }

    // Adds a column of the catalogue to the page under the next key and at the end of the order.
    static TColumnInfo* Add(TInfoBase& page, const char* owner, const char* table, const char* name,
                            const char (&type)[5], const char* label = nullptr) {
        auto* column = new TColumnInfo(table, name, 10, corvane::builders::MakeCode(type), FALSE);
        column->m_strTableOwner = owner;
        if (label != nullptr)
            column->SetLabel(label);
        const DWORD count = page.m_order.GetCount();
        std::vector<LONG> keys;
        // The keys are saved before SetSize and all written back after it, so the order doesn't
        // rely on SetSize keeping its contents.
        for (DWORD i = 0; i < count; ++i)
            keys.push_back(page.m_order.GetAt(i));
        // The first column gets key 100, the second 101; keys stay unique as long as the order
        // only grows.
        const LONG key = 100 + static_cast<LONG>(count);
        keys.push_back(key);
        page.m_order.SetSize(count + 1);
        for (DWORD i = 0; i <= count; ++i)
            page.m_order.SetAt(i, keys[i]);
        page.AddColumn(column, key);
        return column;
    }

    corvane::test::BuilderCatalogue catalogue;
};
