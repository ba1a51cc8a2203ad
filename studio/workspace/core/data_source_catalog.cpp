/*
 * Reads the tables and columns of a configured data source and turns the catalogue records into
 * CTableInfo and CColumnInfo objects, in lists that pass to the caller. The constructor creates
 * the connection and gives it the login; Connect opens it. ReadTableCatalog builds the full list,
 * which GetTables and ChooseTables narrow by a dialog or by the choice remembered in the
 * preferences file. GetColumns then fills a table's columns and picks a default key when the
 * catalogue names none.
 */
#include "studio/workspace/core/data_source_catalog.h"

#include <cstring>
#include <exception>

#include "data/catalog_records.h"
#include "data/data_source.h"
#include "engine/process_variable_store.h"
#include "engine/variable.h"
#include "platform/core/afx_exception.h"
#include "platform/core/global_memory.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/core/scratch_result_array.h"

const char* const kUserTablesFilter = "USERTABLES";

namespace {

constexpr const char* kGeneralOptionsSection = "GeneralOptions";
constexpr const char* kIncludeSystemTablesValue = "IncludeSystemTables";
constexpr const char* kNumofTablesValue = "NumofTables";

constexpr const char* kTableScratchName = "name";
constexpr const char* kTableScratchUser = "user";
constexpr const char* kColumnScratchName = "name1";
constexpr const char* kColumnScratchUser = "user1";

// Only membership counts, not the order here: MarkDefaultKeyColumn goes by the order of the
// table's columns.
constexpr DWORD kDefaultKeyTypes[] = {
    MakeTypeCode("mone"), kColumnFloat, kColumnDate,  kColumnDecimal,
    kColumnLongChar,      kColumnTime,  kColumnShort, kColumnTimestamp,
    kColumnDouble,        kColumnLong,  kColumnText,  kColumnVarChar,
};

// A name may fill the whole field without a terminating zero, so the length is bounded by the
// field size.
CString CatalogText(const char (&field)[kCatalogNameSize]) {
    return CString(field, int(strnlen(field, kCatalogNameSize)));
}

BOOL IncludeSystemTables() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD include = 0;
    // A value that cannot be read counts as 0, so system tables stay out unless the option is set.
    return profile.GetDword(kGeneralOptionsSection, kIncludeSystemTablesValue, 0, &include) &&
           include != 0;
}

DWORD NumofTables() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD limit = kDefaultNumofTables;
    // The result can be ignored because limit already holds the default.
    profile.GetDword(kGeneralOptionsSection, kNumofTablesValue, kDefaultNumofTables, &limit);
    return limit;
}

// Deletes the tables as well as the list, so no pointer taken from the list may be used
// afterwards. Null is accepted.
void DeleteTableList(CObList* tables) {
    if (tables == nullptr)
        return;
    DeleteObListContents(*tables);
    delete tables;
}

}  // namespace

// Data source "Sales" and user "sa" give "Sales(sa)". The saved choices are found by this exact
// form, so changing it would lose them.
CString TableChoiceKey(const CString& dataSourceName, const CString& user) {
    CString key;
    key.Format("%s(%s)", dataSourceName.GetString(), user.GetString());
    return key;
}

void ReadRememberedTableNames(const BYTE* data, SIZE_T size, CStringList& names) {
    // The record starts with a key area of fixed size; one that is no longer than that holds no
    // names.
    if (size <= kPreferenceKeyAreaSize)
        return;
    const char* text = reinterpret_cast<const char*>(data) + kPreferenceKeyAreaSize;
    // The text ends at its first zero or at the end of the block, whichever comes first, so a
    // missing zero does not lead past the block.
    const char* end = text + strnlen(text, size - kPreferenceKeyAreaSize);
    const char* piece = text;
    for (const char* at = text; at < end; ++at) {
        if (*at != '\t')
            continue;
        // A tab closes a name and empty pieces are dropped: "A", two tabs, "B" and a tab give A
        // and B. Text after the last tab is not taken.
        if (at > piece)
            names.AddTail(CString(piece, int(at - piece)));
        piece = at + 1;
    }
}

BOOL IsDefaultKeyType(DWORD typeCode) {
    for (DWORD type : kDefaultKeyTypes) {
        if (type == typeCode)
            return TRUE;
    }
    return FALSE;
}

CDataSourceInfo::CDataSourceInfo(const CDSPref& definition) : m_definition(definition) {
    CreateConnection();
}

CDataSourceInfo::~CDataSourceInfo() {
    delete m_pConnection;
}

// The definition's kind selects the type manager. When no manager knows the kind no connection is
// made, and the methods that need one test the pointer for null.
void CDataSourceInfo::CreateConnection() {
    TDSrcTypeManagerList managers;
    TDSrcTypeManager* manager = managers.FindByKind(m_definition.m_dwKind);
    if (manager == nullptr)
        return;
    m_pConnection =
        manager->CreateConnection(nullptr, m_definition.m_strHost, m_definition.m_strDatabase);
    if (m_pConnection != nullptr)
        SetLogin(m_definition.m_strUID, m_definition.m_strPWD);
}

void CDataSourceInfo::SetLogin(const CString& user, const CString& password) {
    if (m_pConnection == nullptr)
        return;
    CText userText;
    CText passwordText;
    CopyStringToText(user, userText);
    CopyStringToText(password, passwordText);
    m_pConnection->SetLogin(userText, passwordText);
}

int16_t CDataSourceInfo::Connect() {
    if (m_pConnection == nullptr)
        return -1;
    return m_pConnection->OpenConnection(0, 0);
}

// Reads the connection's error records unless the connect result already tells, so it has to run
// before anything else consumes them. The limit of 16 keeps the loop finite if the connection
// never stops reporting.
BOOL CDataSourceInfo::RefusedLogin(int16_t connectResult) {
    if (connectResult == kDataSourceBadLogin)
        return TRUE;
    if (m_pConnection == nullptr)
        return FALSE;
    BOOL refused = FALSE;
    TErrorRecord record;
    // Every record is read, so none is left for the next operation of the connection.
    for (int records = 0; records < 16 && m_pConnection->GetLastError(&record) == 0; ++records) {
        CString state(record.message2.GetString());
        CString message(record.message1.GetString());
        message.MakeLower();
        // SQLSTATE class 28 means an invalid authorisation, for example "28000". The text is
        // searched too, in lower case, for drivers that report a refusal under another state.
        if (state.Left(2) == "28" || message.Find("password") >= 0 ||
            message.Find("authentication") >= 0)
            refused = TRUE;
    }
    return refused;
}

int16_t CDataSourceInfo::Disconnect() {
    if (m_pConnection == nullptr)
        return -1;
    m_pConnection->CloseConnection(1);
    return 0;
}

int16_t CDataSourceInfo::ReadTableCatalog(CObList** tables) {
    if (tables == nullptr)
        return -1;
    // The list is handed out before the connection is checked, so after a failure for want of a
    // connection the caller still owns an empty list.
    auto* list = new CObList(10);
    *tables = list;
    if (m_pConnection == nullptr)
        return -1;

    // A null filter asks for the tables without restriction.
    const char* filter = IncludeSystemTables() ? nullptr : kUserTablesFilter;
    CTableCatalogArray catalog;
    int32_t count = 0;
    {
        // The inner block ends the scratch array's life as soon as the catalogue call returns,
        // before the records are read.
        CScratchResultArray lent(m_pConnection, kTableScratchName, kTableScratchUser);
        count = m_pConnection->GetTableCatalog(&catalog, filter);
    }
    for (int32_t i = 0; i < count; ++i) {
        const TTableCatalogRec* record = catalog.RecordAt(uint32_t(i));
        if (record == nullptr)
            break;
        auto* table = new CTableInfo;
        FillTableFromCatalog(table, record);
        list->AddTail(table);
    }
    return 0;
}

// Without an installed dialog the result is null, the same as no list chosen. The dialog must
// return a list and tables of its own, because both callers delete the one passed in right
// afterwards.
CObList* CDataSourceInfo::RunSelectTablesDialog(CObList* tables, const DataSourceDialogs& dialogs) {
    const auto& run = dialogs.runSelectTables;
    if (!run)
        return nullptr;
    const CString displayName =
        m_definition.m_strName.IsEmpty() ? m_definition.m_strHost : m_definition.m_strName;
    // The user of the key is the one the catalogue reads under: the login the connection holds,
    // which the login dialog may have changed from the definition's.
    return run(displayName, LoginUser(), m_definition.m_strPWD, tables);
}

// Returns 0 even when the dialog gives no list, so callers must test the list for null as well. An
// empty catalogue brings up the dialog only with alwaysAsk.
int16_t CDataSourceInfo::ChooseTables(CObList** tables, int, BOOL alwaysAsk,
                                      const DataSourceDialogs& dialogs) {
    if (ReadTableCatalog(tables) != 0)
        return -1;
    CObList* list = *tables;
    if (alwaysAsk || !list->IsEmpty()) {
        *tables = RunSelectTablesDialog(list, dialogs);
        DeleteTableList(list);
    }
    return 0;
}

int16_t CDataSourceInfo::GetTables(const CString& dataSourceName, CObList** tables,
                                   BOOL withColumns, const DataSourceDialogs& dialogs) {
    if (ReadTableCatalog(tables) != 0)
        return -1;
    CObList* list = *tables;
    // The dialog appears only above the limit: with a limit of 100, a catalogue of 100 tables
    // takes the remembered choice and one of 101 asks the user.
    if (DWORD(list->GetCount()) > NumofTables()) {
        *tables = RunSelectTablesDialog(list, dialogs);
        DeleteTableList(list);
        list = *tables;
        if (list == nullptr)
            return -1;
    } else {
        ApplySavedTableSelection(dataSourceName, list);
    }

    int16_t result = 0;
    if (withColumns) {
        // An exception ends the loop, so the tables after the failing one get no columns. The list
        // still goes to the caller, together with the result -1.
        try {
            POSITION pos = list->GetHeadPosition();
            while (pos != nullptr)
                GetColumns(static_cast<CTableInfo*>(list->GetNext(pos)));
        } catch (CException* e) {
            e->Delete();
            result = -1;
        } catch (const std::exception&) {
            result = -1;
        }
    }
    // Comes after the columns are read, since it works on the columns the tables hold by then.
    QualifyColumnsOnDuplicateNames(list);
    return result;
}

int16_t CDataSourceInfo::GetColumnsOfTables(CObList* tables) {
    if (tables == nullptr)
        return -1;
    int16_t result = 0;
    try {
        POSITION pos = tables->GetHeadPosition();
        while (pos != nullptr)
            result = GetColumns(static_cast<CTableInfo*>(tables->GetNext(pos)));
    } catch (CException* e) {
        // MFC exceptions caught by pointer are released with Delete, not with the delete operator.
        e->Delete();
        result = -1;
    } catch (const std::exception&) {
        result = -1;
    }
    return result;
}

int16_t CDataSourceInfo::GetColumns(CTableInfo* table) {
    if (m_pConnection == nullptr || table == nullptr)
        return -1;
    TTableCatalogRec record;
    record.Init();
    record.SetTableName(table->m_strName.GetString(), -1);
    record.SetCatalogFirstName(table->m_strOwner.GetString(), -1);
    record.SetTableType(table->m_strType.GetString(), -1);

    CColumnCatalogArray catalog;
    int32_t count = 0;
    {
        CScratchResultArray lent(m_pConnection, kColumnScratchName, kColumnScratchUser);
        count = m_pConnection->GetColumnCatalog(&record, &catalog);
    }

    // The owner is taken back from the record that was passed to the catalogue call, so the table
    // shows what the record holds after it.
    table->m_strOwner = CatalogText(record.owner);
    // Makes a repeated call replace the columns instead of appending them a second time.
    table->DeleteColumns();
    BOOL anyKey = FALSE;
    for (int32_t i = 0; i < count; ++i) {
        const TColumnCatalogRec* entry = catalog.RecordAt(uint32_t(i));
        if (entry == nullptr)
            break;
        auto* column = new CColumnInfo;
        FillColumnFromCatalog(column, entry);
        table->AddColumn(column);
        if (entry->primaryKey != 0)
            anyKey = TRUE;
    }
    // Only a table with no primary key at all gets a default; keys the catalogue reports are left
    // as they are.
    if (table->GetColumnCount() > 0 && !anyKey)
        MarkDefaultKeyColumn(table->m_lstColumns, TRUE);
    return 0;
}

// Empty without a connection, which gives a key such as "Sales()".
CString CDataSourceInfo::LoginUser() const {
    CString user;
    if (m_pConnection == nullptr)
        return user;
    CText userText;
    CText password;
    m_pConnection->GetLogin(userText, password);
    CopyTextToString(userText, user);
    return user;
}

// Removes from the list, and deletes, the tables that are not among the remembered names. With no
// preferences file, no record or no names in it, the list stays whole.
void CDataSourceInfo::ApplySavedTableSelection(const CString& dataSourceName, CObList* tables) {
    if (tables == nullptr || tables->IsEmpty())
        return;
    CPreferencesFile file;
    if (!file.EnsureOpen())
        return;

    const CString key = TableChoiceKey(dataSourceName, LoginUser());

    CStringList names;
    HGLOBAL data = nullptr;
    uint16_t kind = 0;
    if (file.FindKeyedRecord(kPreferenceTagTableList, key.GetString(), data, kind)) {
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(data));
        if (bytes != nullptr) {
            ReadRememberedTableNames(bytes, GlobalSize(data), names);
            GlobalUnlock(data);
        }
        // The handle found belongs to this method, so it is freed even when it could not be
        // locked.
        GlobalFree(data);
    }
    file.Close();
    if (names.IsEmpty())
        return;

    POSITION pos = tables->GetHeadPosition();
    while (pos != nullptr) {
        // GetNext moves pos on before the entry is removed, so the walk continues from a position
        // that RemoveAt leaves valid.
        const POSITION at = pos;
        auto* table = static_cast<CTableInfo*>(tables->GetNext(pos));
        // The comparison uses the qualified name, so tables of the same name under different
        // owners are told apart; case is ignored.
        if (!StringListContainsNoCase(names, table->GetQualifiedName().GetString())) {
            tables->RemoveAt(at);
            delete table;
        }
    }
}

int16_t CDataSourceInfo::FillTableFromCatalog(CTableInfo* table, const TTableCatalogRec* record) {
    if (table == nullptr || record == nullptr)
        return -1;
    table->m_strOwner = CatalogText(record->owner);
    table->m_strName = CatalogText(record->table);
    table->m_strType = CatalogText(record->type);
    return 0;
}

int16_t CDataSourceInfo::FillColumnFromCatalog(CColumnInfo* column,
                                               const TColumnCatalogRec* record) {
    if (column == nullptr || record == nullptr)
        return -1;
    column->m_strColumnName = CatalogText(record->column);
    column->m_strTableName = CatalogText(record->table);
    column->m_dwType = record->typeCode;
    column->m_nLength = record->length;
    column->m_bNullable = record->nullable != 0 ? TRUE : FALSE;
    column->m_bKey = record->primaryKey != 0 ? TRUE : FALSE;
    return 0;
}

// Marks at most one column, the first in table order with a suitable type: for a picture, a "long"
// and a "text" column it is the "long" one. With fromFirst FALSE the first column is passed over.
void CDataSourceInfo::MarkDefaultKeyColumn(CObList& columns, BOOL fromFirst) {
    POSITION pos = columns.GetHeadPosition();
    if (!fromFirst && pos != nullptr)
        columns.GetNext(pos);
    while (pos != nullptr) {
        auto* column = static_cast<CColumnInfo*>(columns.GetNext(pos));
        if (IsDefaultKeyType(column->m_dwType)) {
            column->m_bKey = TRUE;
            return;
        }
    }
}

// One repeated table name is enough to call SetColumnOwners on every table: with two tables
// "orders" and one "items", "items" is included.
void CDataSourceInfo::QualifyColumnsOnDuplicateNames(CObList* tables) {
    if (tables == nullptr)
        return;
    CStringList names;
    BOOL ambiguous = FALSE;
    POSITION pos = tables->GetHeadPosition();
    while (pos != nullptr && !ambiguous) {
        const CString& name = static_cast<CTableInfo*>(tables->GetNext(pos))->m_strName;
        if (names.Find(name) != nullptr)
            ambiguous = TRUE;
        else
            names.AddTail(name);
    }
    if (!ambiguous)
        return;
    pos = tables->GetHeadPosition();
    while (pos != nullptr)
        static_cast<CTableInfo*>(tables->GetNext(pos))->SetColumnOwners();
}
