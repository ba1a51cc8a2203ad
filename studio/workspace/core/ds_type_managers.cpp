/*
 * Gives each kind of data source a manager that creates, edits, removes and lists its definitions
 * and builds connections from them. The base class does the registry work through its own store,
 * and the Oracle and JDBC managers add their dialogs and connection classes on top. A dialog's
 * result passes the name check before anything is stored, and an edit then goes through
 * ReplaceDefinition, which orders saving and removing so that a failed save does not lose the old
 * definition. JDBC definitions have a second half in a list backed by jdbc.ini, which must change
 * together with the registry half. The manager list at the end owns one manager per kind and finds
 * it by number or name.
 */
#include "studio/workspace/core/ds_type_managers.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <string>

#include "data/jdbc_data_source.h"
#include "data/jdbc_definitions.h"
#include "data/oci_data_source.h"
#include "data/oracle_client.h"
#include "platform/registry/locations.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/odbc_ds_manager.h"

// The base constructor also hands the display name to the store as the registry subkey. Changing
// the text would therefore make the definitions already stored under the old subkey unreachable.
const char* const kJDBCKindDisplayName = "JDBC";
const char* const kODBCKindDisplayName = "ODBC";
const char* const kOracleKindDisplayName = "Oracle";

namespace {

// This is a warning and not a refusal: NewDataSource shows it and goes on to the dialog.
constexpr const char kOracleClientMissing[] =
    "The Oracle client software could not be loaded. Although you can create an Oracle data "
    "source without the client software, you will not be able to use it until the Oracle client "
    "software is installed correctly. ";
constexpr const char kNameInUseFormat[] = "A data source named \"%s\" already exists.";

// Reduces a registry code to the managers' own convention: 0 stays 0, and a failure such as 5
// becomes -1, so the exact reason is lost here.
int16_t StoreResult(LONG code) {
    return code == ERROR_SUCCESS ? 0 : -1;
}

CText ToText(const CString& text) {
    CText out;
    out.AssignBytes(text.GetString(), static_cast<uint32_t>(text.GetLength()));
    return out;
}

CString ToString(const CText& text) {
    // An empty text is answered without using its pointer.
    return text.IsEmpty() ? CString() : CString(text.GetString(), int(text.GetCharCount()));
}

// The JDBC list the manager works on: the data-source view's while it is there, else one of the
// manager's own read from jdbc.ini and written back after a change.
class JDBCListAccess {
public:
    // Ends with a list in m_pList in each case, so the other methods use it without a test. The
    // view's list comes first because changes to a second copy would not show in the view. A view
    // that has no list yet is treated like no view at all.
    JDBCListAccess() {
        if (CDataSourceViewAccess* view = GetDataSourceViewAccess()) {
            m_pList = view->GetJDBCList();
            if (m_pList != nullptr)
                return;
        }
        m_own = std::make_unique<JDBCCache>();
        m_own->SetFilePath(CText(JDBCDefinitionsPath().c_str()));
        m_pList = m_own.get();
        struct stat info {};
        // A missing jdbc.ini is not an error: the list stays empty and writable, and the first
        // save creates the file.
        if (stat(JDBCDefinitionsPath().c_str(), &info) != 0)
            return;
        try {
            m_own->Load();
        } catch (int16_t) {
            // Writing back what could be read would lose the rest of the file.
            m_bUnreadable = TRUE;
        }
    }

    JDBCCache* GetList() const { return m_pList; }
    // Whether an entry may be added or changed: not when jdbc.ini could not be read whole.
    BOOL IsWritable() const { return !m_bUnreadable; }

    // The view writes its own list; the manager's own list is written here.
    BOOL Save() {
        // Without an own list the view's list is in use, and TRUE here says only that nothing had
        // to be written by this object.
        if (m_own == nullptr)
            return TRUE;
        // The configuration directory may not exist before the first definition is saved.
        corvane::EnsureDirectory(corvane::ConfigDir());
        return m_own->Save() ? TRUE : FALSE;
    }

    // An entry of that name, letter case ignored (the registry ignores it too), other than
    // `except`.
    BOOL HasOtherEntry(const CString& name, const JDBCObject* except) const {
        // With "Sales" in the list, "SALES" is reported as taken when except is null, but not when
        // except is that very entry. An edit can so change the letter case of its own name.
        for (uint32_t i = 0; i < m_pList->GetCount(); ++i) {
            const JDBCObject* entry = m_pList->GetAt(i);
            if (entry != except && name.CompareNoCase(ToString(entry->name)) == 0)
                return TRUE;
        }
        return FALSE;
    }

private:
    // The own list is destroyed together with this object, so entries found through GetList must
    // not be used after it.
    std::unique_ptr<JDBCCache> m_own;
    JDBCCache* m_pList = nullptr;
    BOOL m_bUnreadable = FALSE;
};

// The entry of the selected data source: its item shows "name (user)" once its catalogue is
// loaded, so the text is tried whole and then without that suffix.
JDBCObject* FindSelectedEntry(JDBCCache* list, const CString& selected) {
    if (selected.IsEmpty())
        return nullptr;
    // The whole text goes first, because a data source may really be called "Sales (EU)" and must
    // not be cut to "Sales".
    if (JDBCObject* entry = list->FindByName(ToText(selected)))
        return entry;
    // The last bracket is taken, so "Sales (EU) (scott)" leads to "Sales (EU)". A position of 0
    // would leave no name and -1 means there is no bracket; both end the search.
    const int open = selected.ReverseFind('(');
    if (open <= 0 || selected.Right(1) != ")")
        return nullptr;
    // For "Sales (scott)" the bracket is at 6, Left gives "Sales " and the trim removes the blank.
    CString name = selected.Left(open);
    name.TrimRight();
    return name.IsEmpty() ? nullptr : list->FindByName(ToText(name));
}

// The name is left out on purpose of use: a new data source needs a name of its own, and an edit
// sets it before calling this.
void PresetFromEntry(const JDBCObject& entry, JDBCConfigurationFields* fields) {
    fields->driverClass = ToString(entry.driverClass);
    fields->url = ToString(entry.url);
    CText properties;
    entry.FormatProperties(&properties);
    fields->properties = ToString(properties);
}

// The reverse of PresetFromEntry, but with the name included, so a renamed data source keeps its
// entry in the list.
void SetEntryFromFields(const JDBCConfigurationFields& fields, JDBCObject* entry) {
    entry->name = ToText(fields.name);
    entry->driverClass = ToText(fields.driverClass);
    entry->url = ToText(fields.url);
    entry->SetPropertiesFromText(ToText(fields.properties));
}

}  // namespace

// ---- TDSrcTypeManager ----

TDSrcTypeManager::TDSrcTypeManager(DWORD kind, const char* displayName)
    : m_dwKind(kind),
      m_strDisplayName(displayName != nullptr ? displayName : ""),
      m_store(displayName) {}

TDSrcTypeManager::~TDSrcTypeManager() = default;

// The base answers for kinds that do not override it: no connection here, and 0 without any change
// from the two dialog methods below.
TDataSource* TDSrcTypeManager::CreateConnection(TQueryThread*, const CString&, const CString&) {
    return nullptr;
}

int16_t TDSrcTypeManager::NewDataSource(CWnd*, const DataSourceDialogs&, const CallerPrompt&) {
    return 0;
}

int16_t TDSrcTypeManager::EditDataSource(CWnd*, CString&, const DataSourceDialogs&,
                                         const CallerPrompt&) {
    return 0;
}

int16_t TDSrcTypeManager::RemoveDataSource(CString& name, const CallerPrompt&) {
    // A name that was never stored is already gone.
    const LONG code = m_store.DeleteDataSourceFromRegistry(name);
    // Success for a missing name lets a removal be repeated, and lets ReplaceDefinition drop an
    // old name that was never stored. An unusable name still gives -1.
    return code == ERROR_FILE_NOT_FOUND ? 0 : StoreResult(code);
}

int16_t TDSrcTypeManager::EnumDataSources(CDSBasicInfoArray* out) {
    return EnumRegisteredDataSources(out);
}

// Overwrites a definition of the same name without asking. The dialog methods therefore call
// RefuseNameInUse before they come here.
int16_t TDSrcTypeManager::SaveDataSource(CString& name, CDSPref* definition) {
    return StoreResult(m_store.WriteDataSourceToRegistry(name, definition));
}

int16_t TDSrcTypeManager::AddDataSource(CString& name, CDSPref* definition) {
    return SaveDataSource(name, definition);
}

int16_t TDSrcTypeManager::EnumRegisteredDataSources(CDSBasicInfoArray* out) {
    // The store returns its number of registry calls, so the names are counted by how far the
    // array grew: 2 entries before and 5 after give 3. Without an array the answer is 0.
    const INT_PTR before = out != nullptr ? out->GetSize() : 0;
    m_store.EnumDataSourceNamesInRegistry(out);
    return static_cast<int16_t>(out != nullptr ? out->GetSize() - before : 0);
}

int16_t TDSrcTypeManager::LoadDataSource(CString& name, CDSPref* definition) {
    if (definition == nullptr)
        return ERROR_INVALID_NAME;
    // Unlike the saving methods this one passes on the registry code. It can be 2 when just the
    // DEPLOYMENT value is absent, so it does not prove that the definition is missing.
    const LONG code = m_store.ReadDataSourceFromRegistry(name, definition);
    // The store leaves the name field alone, so it is set here, even when the read failed.
    definition->m_strName = name;
    return static_cast<int16_t>(code);
}

const char* TDSrcTypeManager::GetDriverName(const CString&) {
    return nullptr;
}

// TRUE means the name is taken and the user has been told, so the caller just stops. An empty
// oldName stands for a new data source and skips the comparison. Editing "Sales" without renaming
// it must pass, since its own name is of course listed.
BOOL TDSrcTypeManager::RefuseNameInUse(const CString& newName, const CString& oldName,
                                       const CallerPrompt& prompt) {
    // The registry ignores letter case, so a change of case only keeps the same key.
    if (!oldName.IsEmpty() && newName.CompareNoCase(oldName) == 0)
        return FALSE;
    if (!m_store.IsDataSourceNameInRegistry(newName))
        return FALSE;
    ShowNameInUse(newName, prompt);
    return TRUE;
}

void TDSrcTypeManager::ShowNameInUse(const CString& name, const CallerPrompt& prompt) {
    CString text;
    text.Format(kNameInUseFormat, name.GetString());
    // OK is the only button, so the answer carries nothing and is dropped.
    AskCaller(prompt, CUserMessage{text, MB_ICONEXCLAMATION | MB_OK});
}

// Handles three cases: the same name is overwritten in place, a change of letter case is removed
// and written again, and a real rename is stored under the new name before the old one is removed.
// afterSave runs once the new definition is stored and can still stop the removal of the old one
// by returning FALSE.
int16_t TDSrcTypeManager::ReplaceDefinition(const CString& oldName, CString& newName,
                                            CDSPref* definition, const CDSPref& original,
                                            const std::function<BOOL()>& afterSave,
                                            const CallerPrompt& prompt) {
    // RemoveDataSource and SaveDataSource take a name they could change, so they get a copy and
    // oldName stays as it was.
    CString old = oldName;
    // "Sales" to "SALES" comes in here, while "Sales" to "Sales" and "Sales" to "Stock" go on
    // below.
    if (newName != oldName && newName.CompareNoCase(oldName) == 0) {
        // Only the letter case changes: both names are one key, which must go first so that it
        // is written again with the new spelling.
        if (RemoveDataSource(old, prompt) != 0)
            return -1;
        if (SaveDataSource(newName, definition) != 0) {
            // In this branch the old definition is already gone when the save fails, so it is
            // written back from the copy the caller made before the dialog.
            CDSPref restored(original);
            SaveDataSource(old, &restored);
            return -1;
        }
        return afterSave() ? 0 : -1;
    }
    // The new definition is stored before the old one goes, so a failure loses nothing.
    if (SaveDataSource(newName, definition) != 0)
        return -1;
    if (!afterSave())
        return -1;
    // The comparison protects an edit without a rename: old and new are then one key, and removing
    // it would delete what was just saved.
    if (newName != oldName && RemoveDataSource(old, prompt) != 0)
        return -1;
    return 0;
}

// ---- TOCIDSrcManager ----

TOCIDSrcManager::TOCIDSrcManager()
    : TDSrcTypeManager(kDataSourceKindOracle, kOracleKindDisplayName) {}

TOCIDSrcManager::~TOCIDSrcManager() = default;

TDataSource* TOCIDSrcManager::CreateConnection(TQueryThread* request, const CString& name,
                                               const CString& host) {
    const CText nameText = ToText(name);
    const CText hostText = ToText(host);
    auto* source = new TOCIDataSource(request, &nameText, &hostText);
    // The check comes after the object is built, and a source that could not be used is deleted
    // again. A caller gets either null or an object it has to delete, as NewDataSource does.
    if (!IsOracleClientLoaded()) {
        delete source;
        return nullptr;
    }
    return source;
}

int16_t TOCIDSrcManager::NewDataSource(CWnd*, const DataSourceDialogs& dialogs,
                                       const CallerPrompt& prompt) {
    // This source is never connected here; building it shows whether the client can be used, and
    // it is deleted before the dialog opens.
    TDataSource* probe = CreateConnection(nullptr, "dumy", "dumy");
    if (probe == nullptr || !IsOracleClientLoaded())
        AskCaller(prompt, CUserMessage{kOracleClientMissing, MB_ICONEXCLAMATION | MB_OK});
    delete probe;

    OracleDataSourceFields fields;
    const auto& run = dialogs.runOracleDataSource;
    // 0 is also the answer for a dismissed dialog or one that was not supplied, so it does not
    // prove that a data source was added.
    if (!run || run(nullptr, fields) != IDOK)
        return 0;
    if (RefuseNameInUse(fields.name, CString(), prompt))
        return -1;
    CDSPref definition;
    definition.m_dwKind = kDataSourceKindOracle;
    definition.m_strHost = fields.connectString;
    return AddDataSource(fields.name, &definition);
}

int16_t TOCIDSrcManager::EditDataSource(CWnd*, CString& name, const DataSourceDialogs& dialogs,
                                        const CallerPrompt& prompt) {
    CDSPref definition;
    // The result is not tested: a definition that cannot be read leaves the dialog with the name
    // and whatever host the definition starts with. After a normal read the values the dialog does
    // not show, such as users and passwords, are carried through to the save.
    LoadDataSource(name, &definition);
    // The copy must be taken before the fields below are changed, because ReplaceDefinition
    // restores from it.
    const CDSPref original(definition);

    OracleDataSourceFields fields;
    fields.name = name;
    fields.connectString = definition.m_strHost;
    const auto& run = dialogs.runOracleDataSource;
    if (!run || run(nullptr, fields) != IDOK)
        return -1;
    if (RefuseNameInUse(fields.name, name, prompt))
        return -1;
    definition.m_dwKind = kDataSourceKindOracle;
    definition.m_strHost = fields.connectString;
    if (ReplaceDefinition(
            name, fields.name, &definition, original, [] { return TRUE; }, prompt) != 0)
        return -1;
    // The caller shows the data source under the name it hands in, so a rename goes back.
    name = fields.name;
    return 0;
}

const char* TOCIDSrcManager::GetDriverName(const CString&) {
    // This differs from the display name "Oracle", which is the one that names the registry
    // subkey.
    return "OCI";
}

// ---- TJDBCDSrcManager ----

TJDBCDSrcManager::TJDBCDSrcManager()
    : TDSrcTypeManager(kDataSourceKindJDBC, kJDBCKindDisplayName) {}

TJDBCDSrcManager::~TJDBCDSrcManager() = default;

TDataSource* TJDBCDSrcManager::CreateConnection(TQueryThread* request, const CString& name,
                                                const CString& host) {
    // Without the environment the data source reports its own failure when it connects.
    EnsureJDBCEnvironment();
    const CText nameText = ToText(name);
    const CText hostText = ToText(host);
    return new TJDBCDataSource(request, &nameText, &hostText);
}

int16_t TJDBCDSrcManager::NewDataSource(CWnd*, const DataSourceDialogs& dialogs,
                                        const CallerPrompt& prompt) {
    JDBCListAccess access;
    JDBCCache* list = access.GetList();
    JDBCConfigurationFields fields;
    // With a view present, the entry selected there serves as a template for driver class, URL and
    // properties.
    CDataSourceViewAccess* view = GetDataSourceViewAccess();
    if (view != nullptr) {
        if (const JDBCObject* selected = FindSelectedEntry(list, view->GetSelectedDataSourceName()))
            PresetFromEntry(*selected, &fields);
    }
    const auto& run = dialogs.runJDBCConfiguration;
    if (!run || run(nullptr, fields) != IDOK)
        return -1;
    // A name can be taken in either half, so both the list and the registry are asked before
    // anything is written.
    if (access.HasOtherEntry(fields.name, nullptr)) {
        ShowNameInUse(fields.name, prompt);
        return -1;
    }
    if (RefuseNameInUse(fields.name, CString(), prompt) || !access.IsWritable())
        return -1;

    CDSPref definition;
    definition.m_dwKind = kDataSourceKindJDBC;
    // The registry half holds the entry's name as its host; driver class, URL and properties go
    // into the list entry alone.
    definition.m_strHost = fields.name;
    // The registry is written first, so a failure here leaves the list untouched and there is
    // nothing to undo.
    if (AddDataSource(fields.name, &definition) != 0)
        return -1;
    auto* entry = new JDBCObject();
    SetEntryFromFields(fields, entry);
    list->AddDefinition(entry);
    if (!access.Save()) {
        // Neither half of the definition stays without the other.
        list->RemoveByName(entry->name);
        RemoveDataSource(fields.name, prompt);
        return -1;
    }
    return 0;
}

int16_t TJDBCDSrcManager::EditDataSource(CWnd*, CString& name, const DataSourceDialogs& dialogs,
                                         const CallerPrompt& prompt) {
    CDSPref definition;
    LoadDataSource(name, &definition);
    const CDSPref original(definition);

    JDBCListAccess access;
    JDBCCache* list = access.GetList();
    JDBCConfigurationFields fields;
    fields.name = name;
    // With an unreadable jdbc.ini the entry stays null: the dialog then opens without presets, and
    // just the registry half is changed.
    JDBCObject* entry = access.IsWritable() ? list->FindByName(ToText(name)) : nullptr;
    if (entry != nullptr)
        PresetFromEntry(*entry, &fields);
    const auto& run = dialogs.runJDBCConfiguration;
    if (!run || run(nullptr, fields) != IDOK)
        return -1;
    // An unchanged name needs no search. Otherwise the edited entry is left out of it, so that it
    // does not collide with itself.
    if (fields.name != name && access.HasOtherEntry(fields.name, entry)) {
        ShowNameInUse(fields.name, prompt);
        return -1;
    }
    if (RefuseNameInUse(fields.name, name, prompt))
        return -1;

    definition.m_dwKind = kDataSourceKindJDBC;
    definition.m_strHost = fields.name;
    // The entry changes once the registry holds the new definition; it is put back when the
    // list cannot be written.
    auto updateEntry = [&]() -> BOOL {
        // A definition without a list entry has just its registry half to change, which counts as
        // done.
        if (entry == nullptr)
            return TRUE;
        // The entry may belong to the view's list, so after a failed save the copy brings it back
        // in memory to what it was before the edit.
        const JDBCObject before(*entry);
        SetEntryFromFields(fields, entry);
        if (access.Save())
            return TRUE;
        *entry = before;
        return FALSE;
    };
    return ReplaceDefinition(name, fields.name, &definition, original, updateEntry, prompt);
}

const char* TJDBCDSrcManager::GetDriverName(const CString&) {
    return "JDBC";
}

// ---- TDSrcTypeManagerList ----

TDSrcTypeManagerList::TDSrcTypeManagerList() {
    // An allocation that fails gives null and that kind is left out, so a search for it later
    // finds nothing. The order here is the order of the managers in the list.
    TDSrcTypeManager* managers[] = {new (std::nothrow) TJDBCDSrcManager(),
                                    new (std::nothrow) TODBCDSrcManager(),
                                    new (std::nothrow) TOCIDSrcManager()};
    for (TDSrcTypeManager* manager : managers) {
        if (manager != nullptr)
            Add(manager);
    }
}

TDSrcTypeManagerList::~TDSrcTypeManagerList() {
    DeleteAll();
}

// Null is the answer for a kind without a manager, so callers must test the result.
TDSrcTypeManager* TDSrcTypeManagerList::FindByKind(DWORD kind) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetManager(i)->GetKind() == kind)
            return GetManager(i);
    }
    return nullptr;
}

// Letter case is ignored, so "oracle" finds the manager displayed as "Oracle".
TDSrcTypeManager* TDSrcTypeManagerList::FindByName(const CString& name) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetManager(i)->GetDisplayName().CompareNoCase(name) == 0)
            return GetManager(i);
    }
    return nullptr;
}

void TDSrcTypeManagerList::DeleteAll() {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetManager(i);
    // The pointers are dropped right after their objects are deleted. A later call, such as the
    // destructor's, then finds an empty list and deletes nothing twice.
    RemoveAll();
}
