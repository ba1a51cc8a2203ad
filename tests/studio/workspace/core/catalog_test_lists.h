#pragma once
// What the catalogue tests share: the table lists the catalogue hands out, the catalogue options
// of the per-user registry and the remembered table choices of the preferences file.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::test {

// Owns a table list handed out by the catalogue.
struct TableList {
    CObList* list = nullptr;
    ~TableList() { Reset(); }
    void Reset() {
        if (list != nullptr) {
            DeleteObListContents(*list);
            delete list;
        }
        list = nullptr;
    }
};

inline std::vector<CTableInfo*> Tables(const CObList* list) {
    std::vector<CTableInfo*> tables;
    if (list == nullptr)
        return tables;
    POSITION pos = list->GetHeadPosition();
    while (pos != nullptr)
        tables.push_back(static_cast<CTableInfo*>(list->GetNext(pos)));
    return tables;
}

inline std::vector<CColumnInfo*> Columns(const CTableInfo* table) {
    std::vector<CColumnInfo*> columns;
    POSITION pos = table->m_lstColumns.GetHeadPosition();
    while (pos != nullptr)
        columns.push_back(static_cast<CColumnInfo*>(table->m_lstColumns.GetNext(pos)));
    return columns;
}

// A value of "GeneralOptions"; nullopt removes it.
inline void SetOption(const char* value, std::optional<DWORD> setting) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    if (setting)
        ASSERT_TRUE(profile.SetDword("GeneralOptions", value, *setting));
    else
        profile.DeleteValue("GeneralOptions", value);
}

// Replaces the remembered choice of the key by a record of these data bytes.
inline void RememberData(const std::string& key, const std::vector<BYTE>& data) {
    CPreferencesFile file;
    ASSERT_TRUE(file.EnsureOpen());
    file.RemoveKeyedRecords(kPreferenceTagTableList, key.c_str());
    ASSERT_TRUE(file.EnsureOpen());
    PreferenceRecord record;
    record.tag = kPreferenceTagTableList;
    record.kind = kPreferenceKindText;
    record.data = data;
    ASSERT_TRUE(file.AppendRecord(record));
    file.Close();
}

inline void Remember(const std::string& key, const std::string& names) {
    std::optional<std::vector<BYTE>> data = MakeKeyedPreferenceData(key.c_str(), names.c_str());
    ASSERT_TRUE(data.has_value());
    RememberData(key, *data);
}

inline void Forget(const std::string& key) {
    CPreferencesFile file;
    if (file.EnsureOpen())
        file.RemoveKeyedRecords(kPreferenceTagTableList, key.c_str());
}

}  // namespace corvane::test
