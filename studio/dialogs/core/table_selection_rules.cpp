/*
 * Turns the catalogue's table records into the filter texts and names the dialog lists, and the
 * chosen names back into records. Names move between two lists: filtering fills the available one,
 * restoring or preselecting carries entries over to the use list. Restoring has to come before
 * preselecting, which acts only while the use list is empty. Table names are matched ignoring
 * letter case, while the owner and type filters compare exactly.
 */
#include "studio/dialogs/core/table_selection_rules.h"

#include <algorithm>

#include "platform/core/global_memory.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::dialogs {

namespace {

bool ContainsNoCase(const std::vector<CString>& texts, const CString& text) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const CString& entry) { return entry.CompareNoCase(text) == 0; });
}

void AddOnce(std::vector<CString>& texts, const CString& text) {
    // The first spelling met is the one kept: "Sales" followed by "SALES" leaves only "Sales".
    if (!text.IsEmpty() && !ContainsNoCase(texts, text))
        texts.push_back(text);
}

}  // namespace

void CollectTableFilters(const CObList* catalogue, std::vector<CString>& owners,
                         std::vector<CString>& types) {
    if (catalogue == nullptr)
        return;
    POSITION pos = catalogue->GetHeadPosition();
    while (pos != nullptr) {
        // GetNext moves pos on before the record is looked at, so skipping a null entry cannot
        // stall the loop. The cast is unchecked: the list must hold nothing but CTableInfo
        // records.
        const auto* table = static_cast<const CTableInfo*>(catalogue->GetNext(pos));
        if (table == nullptr)
            continue;
        AddOnce(owners, table->m_strOwner);
        AddOnce(types, table->m_strType);
    }
}

bool PassesTableFilter(const CString& filter, const CString& all, const CString& field) {
    return filter == all || filter == field;
}

std::vector<CString> AvailableTableNames(const CObList* catalogue, const CString& owner,
                                         const CString& type, const CString& all,
                                         const std::vector<CString>& use) {
    std::vector<CString> names;
    if (catalogue == nullptr)
        return names;
    POSITION pos = catalogue->GetHeadPosition();
    while (pos != nullptr) {
        const auto* table = static_cast<const CTableInfo*>(catalogue->GetNext(pos));
        if (table == nullptr || !PassesTableFilter(owner, all, table->m_strOwner) ||
            !PassesTableFilter(type, all, table->m_strType))
            continue;
        const CString name = table->GetQualifiedName();
        // Only the use list is checked, so two records with the same qualified name give two
        // entries.
        if (!name.IsEmpty() && !ContainsNoCase(use, name))
            names.push_back(name);
    }
    return names;
}

void RestoreTableChoice(const CStringList& remembered, std::vector<CString>& available,
                        std::vector<CString>& use) {
    // Leaving an empty use list as it is lets PreselectSmallCatalogue still act afterwards.
    if (remembered.IsEmpty())
        return;
    use.clear();
    POSITION pos = remembered.GetHeadPosition();
    while (pos != nullptr) {
        const CString name = remembered.GetNext(pos);
        if (name.IsEmpty())
            continue;
        auto found = std::find_if(available.begin(), available.end(), [&](const CString& entry) {
            return entry.CompareNoCase(name) == 0;
        });
        // A name remembered twice ends here the second time, unless another equal entry is
        // available, because its match has been erased.
        if (found == available.end())
            continue;
        available.erase(found);
        use.push_back(name);
    }
}

void PreselectSmallCatalogue(std::vector<CString>& available, std::vector<CString>& use) {
    // 25 entries move together; 26 stay where they are.
    if (!use.empty() || available.empty() || available.size() > size_t(kPreselectAllTables))
        return;
    use.insert(use.end(), available.begin(), available.end());
    available.clear();
}

bool LoadTableChoice(const CString& key, CStringList& names) {
    CPreferencesFile file;
    if (!file.EnsureOpen())
        return false;
    HGLOBAL data = nullptr;
    uint16_t kind = 0;
    const bool found = file.FindKeyedRecord(kPreferenceTagTableList, key.GetString(), data, kind);
    if (found) {
        if (const auto* bytes = static_cast<const BYTE*>(GlobalLock(data))) {
            ReadRememberedTableNames(bytes, GlobalSize(data), names);
            GlobalUnlock(data);
        }
        // The block found is this function's to free, whether or not it could be locked.
        GlobalFree(data);
    }
    file.Close();
    return found;
}

bool SaveTableChoice(const CString& key, const std::vector<CString>& use) {
    CString text;
    for (const CString& name : use) {
        if (!name.IsEmpty())
            text += name + "\t";
    }
    return ReplaceKeyedPreferenceRecord(kPreferenceTagTableList, key.GetString(), text.GetString());
}

CObList* CollectChosenTables(CObList* catalogue, const std::vector<CString>& use) {
    auto* chosen = new CObList(10);
    if (catalogue == nullptr)
        return chosen;
    for (const CString& name : use) {
        POSITION pos = catalogue->GetHeadPosition();
        while (pos != nullptr) {
            // RemoveAt needs the record's own position, and GetNext is about to move pos past it.
            const POSITION at = pos;
            auto* table = static_cast<CTableInfo*>(catalogue->GetNext(pos));
            if (table == nullptr || table->GetQualifiedName().CompareNoCase(name) != 0)
                continue;
            // Only the list entry goes; the record itself lives on and changes lists.
            catalogue->RemoveAt(at);
            chosen->AddTail(table);
            break;
        }
    }
    return chosen;
}

}  // namespace corvane::dialogs
