#include "studio/workspace/core/odbc_ds_manager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/source_specification.h"

// The driver manager's headers name some types as the window layer does.
#define HWND OdbcHWND
#define HINSTANCE OdbcHINSTANCE
#define ULONG OdbcULONG
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include "data/odbc_data_source.h"
#undef HWND
#undef HINSTANCE
#undef ULONG

namespace {

// SQLDataSources' name and description buffers.
constexpr SQLSMALLINT kListBufferSize = 512;
// The installer's attribute list: "DSN=<name>" and two closing zeros.
constexpr size_t kAttributeBufferSize = 512;
// Where a key list or a value read from odbc.ini stops growing: unixODBC's lines are far shorter.
constexpr int kProfileReadMax = 1 << 20;
constexpr const char* kOdbcIni = "odbc.ini";
constexpr const char* kDriverKey = "Driver";

char g_driverDescription[kListBufferSize];

// Calls visit(name, description) for each data source of the walk that `first` begins
// (SQL_FETCH_FIRST: user then system data sources, as the driver manager resolves names;
// SQL_FETCH_FIRST_USER; SQL_FETCH_FIRST_SYSTEM) until visit answers false. False when no
// environment can be had.
template <typename Visit>
bool WalkDataSources(SQLUSMALLINT first, Visit visit) {
    SQLHENV environment = SQL_NULL_HENV;
    if (SQLAllocEnv(&environment) == SQL_ERROR || environment == SQL_NULL_HENV)
        return false;
    SQLUSMALLINT direction = first;
    for (;;) {
        SQLCHAR name[kListBufferSize] = {};
        SQLCHAR description[kListBufferSize] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN result =
            SQLDataSources(environment, direction, name, kListBufferSize, &nameLength, description,
                           kListBufferSize, &descriptionLength);
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO)
            break;
        direction = SQL_FETCH_NEXT;
        if (!visit(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(description)))
            break;
    }
    SQLFreeEnv(environment);
    return true;
}

// Whether the walk lists the name: exactly, or letter case ignored as the ini files compare
// section names.
bool Lists(SQLUSMALLINT first, const CString& name, bool ignoreCase = false) {
    bool found = false;
    WalkDataSources(first, [&](const char* listed, const char*) {
        found = ignoreCase ? name.CompareNoCase(listed) == 0 : name == listed;
        return !found;
    });
    return found;
}

// The file a data source lives in: a name in both is the user's, the one the driver manager
// connects to.
BOOL LivesInSystemFile(const CString& name) {
    return !Lists(SQL_FETCH_FIRST_USER, name) && IsSystemDSN(name);
}

// Points the installer's ini calls at one file, and back at both when it goes, as every other
// caller of the installer expects.
class ConfigModeScope {
public:
    explicit ConfigModeScope(BOOL system) {
        SQLSetConfigMode(system ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
    }
    ~ConfigModeScope() { SQLSetConfigMode(ODBC_BOTH_DSN); }
    ConfigModeScope(const ConfigModeScope&) = delete;
    ConfigModeScope& operator=(const ConfigModeScope&) = delete;
};

// The installer's messages about its last call, one a line.
CString InstallerErrorText() {
    CString text;
    for (WORD index = 1; index <= 8; ++index) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        const RETCODE result = SQLInstallerError(index, &code, message, sizeof message, &length);
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO)
            break;
        if (!text.IsEmpty())
            text += '\n';
        text += message;
    }
    if (text.IsEmpty())
        text = "The ODBC installer gave no reason.";
    return text;
}

CString NotWritten(const CString& name, const CString& why) {
    CString text;
    text.Format("The ODBC data source \"%s\" could not be written.\n\n%s", name.GetString(),
                why.GetString());
    return text;
}

// A section's key list (key null: the names, each closed by a zero) or one value of the file
// the config mode names, read whole: the installer cuts what does not fit without saying so.
// unixODBC answers a value read it has answered before from memory, matched by the call's
// arguments, without looking at the file again (for as long as it writes nothing itself); a
// default of its own makes each value read a new one, so that a file changed by someone else
// is not shown, and written back, as it was. A value that comes back as that default was
// missing: *present (when not null) says so.
bool ReadProfile(const CString& section, const char* key, std::string* out,
                 bool* present = nullptr) {
    static unsigned readCount = 0;
    std::string missing;
    if (key != nullptr) {
        char sentinel[32];
        std::snprintf(sentinel, sizeof sentinel,
                      "\x01"
                      "corvane-%u",
                      ++readCount);
        missing = sentinel;
    }
    for (int size = 1024; size <= kProfileReadMax; size *= 2) {
        std::string buffer(static_cast<size_t>(size), '\0');
        const int length = SQLGetPrivateProfileString(section, key, missing.c_str(), buffer.data(),
                                                      size, kOdbcIni);
        if (length < 0)
            return false;
        if (length < size - 1) {
            buffer.resize(static_cast<size_t>(length));
            const bool found = key == nullptr || buffer != missing;
            if (present != nullptr)
                *present = found;
            *out = found ? std::move(buffer) : std::string();
            return true;
        }
    }
    return false;
}

std::vector<CString> SplitKeyList(const std::string& list) {
    std::vector<CString> keys;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\0', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            keys.emplace_back(std::string_view(list).substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

// A line end or a zero byte: the first would add a line of its own to odbc.ini, the second
// would cut the text the installer is handed.
bool HoldsLineEnd(const CString& text) {
    return text.Str().find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

CString Trimmed(const CString& text) {
    CString copy = text;
    copy.Trim();
    return copy;
}

BOOL Refuse(CString* message, ODBCFieldProblem* where, ODBCFieldProblem problem,
            const CString& text) {
    if (message != nullptr)
        *message = text;
    if (where != nullptr)
        *where = problem;
    return FALSE;
}

CString Quoted(const char* format, const CString& text) {
    CString out;
    out.Format(format, text.GetString());
    return out;
}

// The window the command came from is not the box's owner: the caller's prompt shows it over the
// main window.
void ShowProblem(const CallerPrompt& prompt, const CString& text) {
    AskCaller(prompt, CUserMessage{text, MB_OK | MB_ICONEXCLAMATION});
}

bool RunDialog(const DataSourceDialogs& dialogs, CWnd* parent, ODBCDataSourceFields& fields) {
    const auto& run = dialogs.runODBCDataSource;
    return run && run(parent, fields) == IDOK;
}

// Checks the fields again (the dialog is not the only way in) and writes them; -1 after a
// message when either refuses.
int16_t CheckAndWrite(const ODBCDataSourceFields& fields, const CallerPrompt& prompt) {
    CString message;
    if (!CheckODBCDataSourceFields(fields, &message)) {
        ShowProblem(prompt, message);
        return -1;
    }
    if (!WriteODBCDataSource(fields, &message)) {
        ShowProblem(prompt, message);
        return -1;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TODBCDSrcManager

TODBCDSrcManager::TODBCDSrcManager() : TDSrcTypeManager(kSourceODBC, kODBCKindDisplayName) {}

TODBCDSrcManager::~TODBCDSrcManager() = default;

TDataSource* TODBCDSrcManager::CreateConnection(TQueryThread* request, const CString& name,
                                                const CString& host) {
    const CText nameText(name.GetString());
    const CText hostText(host.GetString());
    return new TODBCDataSource(request, &nameText, &hostText);
}

int16_t TODBCDSrcManager::NewDataSource(CWnd* parent, const DataSourceDialogs& dialogs,
                                        const CallerPrompt& prompt) {
    ODBCDataSourceFields fields;
    if (!RunDialog(dialogs, parent, fields))
        return 0;
    fields.editing = FALSE;
    return CheckAndWrite(fields, prompt);
}

int16_t TODBCDSrcManager::EditDataSource(CWnd* parent, CString& name,
                                         const DataSourceDialogs& dialogs,
                                         const CallerPrompt& prompt) {
    const CString wanted = name;
    if (GetODBCDriverDescription(wanted) == nullptr)
        return 0;
    ODBCDataSourceFields fields;
    CString message;
    if (!ReadODBCDataSourceFields(wanted, &fields, &message)) {
        ShowProblem(prompt, message);
        return -1;
    }
    const ODBCDataSourceFields read = fields;
    if (!RunDialog(dialogs, parent, fields))
        return -1;
    // The data source keeps its name, driver and file whatever the dialog did to them.
    fields.editing = TRUE;
    fields.name = read.name;
    fields.driver = read.driver;
    fields.system = read.system;
    return CheckAndWrite(fields, prompt);
}

int16_t TODBCDSrcManager::RemoveDataSource(CString& name, const CallerPrompt& prompt) {
    const CString wanted = name;
    if (wanted.IsEmpty())
        return -1;
    char attributes[kAttributeBufferSize] = {};
    const int written = std::snprintf(attributes, sizeof attributes, "DSN=%s", wanted.GetString());
    // Room for the text and both closing zeros, else the list would end inside the name.
    if (written < 0 || static_cast<size_t>(written) + 2 > sizeof attributes || HoldsLineEnd(wanted))
        return -1;
    const char* description = GetODBCDriverDescription(wanted);
    if (description == nullptr)
        return 0;
    const CString driver = description;
    const BOOL system = LivesInSystemFile(wanted);
    const SQLUSMALLINT fileList = system ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST_USER;

    const int answer = SQLConfigDataSource(nullptr, system ? ODBC_REMOVE_SYS_DSN : ODBC_REMOVE_DSN,
                                           driver, attributes);
    if (answer != TRUE && answer != FALSE)
        return -3;
    CString why;
    // FALSE also comes from a driver without a setup library (no Setup in odbcinst.ini): the
    // section is then removed from the file directly.
    if (Lists(fileList, wanted)) {
        why = InstallerErrorText();
        ConfigModeScope mode(system);
        if (!SQLRemoveDSNFromIni(wanted))
            why = InstallerErrorText();
    }
    // The answer alone does not say the data source is gone; a view that drops its node for a
    // data source that still exists would hide it until the next refresh.
    if (Lists(fileList, wanted)) {
        CString text;
        text.Format("The ODBC data source \"%s\" could not be removed.\n\n%s", wanted.GetString(),
                    why.GetString());
        ShowProblem(prompt, text);
        return -1;
    }
    return 0;
}

int16_t TODBCDSrcManager::EnumDataSources(CDSBasicInfoArray* out) {
    if (out == nullptr)
        return 0;
    int16_t count = 0;
    WalkDataSources(SQL_FETCH_FIRST, [&](const char* name, const char* description) {
        auto* info = new CDSBasicInfo(name);
        info->m_strDescription = description;
        out->Add(info);
        ++count;
        return count < INT16_MAX;
    });
    return count;
}

int16_t TODBCDSrcManager::LoadDataSource(CString& name, CDSPref* definition) {
    const CString wanted = name;
    if (definition == nullptr || !Lists(SQL_FETCH_FIRST, wanted))
        return -1;
    const LONG read = m_store.ReadDataSourceFromRegistry(wanted, definition);
    definition->m_strName = wanted;
    definition->m_dwKind = kSourceODBC;
    definition->m_strHost = wanted;
    if (read != 0) {
        // Never saved: the studio asks for the login and deploys to the same data source.
        definition->m_bAskEachTime = TRUE;
        definition->m_bSameAsDevelopment = TRUE;
    }
    return 0;
}

const char* TODBCDSrcManager::GetDriverName(const CString& name) {
    return GetODBCDriverDescription(name);
}

// ---------------------------------------------------------------------------------------------
// The driver manager's lists

const char* GetODBCDriverDescription(const CString& name) {
    bool found = false;
    WalkDataSources(SQL_FETCH_FIRST, [&](const char* listed, const char* description) {
        if (name != listed)
            return true;
        std::strncpy(g_driverDescription, description, sizeof g_driverDescription - 1);
        g_driverDescription[sizeof g_driverDescription - 1] = '\0';
        found = true;
        return false;
    });
    return found ? g_driverDescription : nullptr;
}

BOOL IsSystemDSN(const CString& name) {
    return Lists(SQL_FETCH_FIRST_SYSTEM, name) ? TRUE : FALSE;
}

void ListODBCDrivers(CStringArray* out) {
    if (out == nullptr)
        return;
    SQLHENV environment = SQL_NULL_HENV;
    if (SQLAllocEnv(&environment) == SQL_ERROR || environment == SQL_NULL_HENV)
        return;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR driver[kListBufferSize] = {};
        SQLSMALLINT driverLength = 0;
        SQLCHAR attributes[2048] = {};
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN result =
            SQLDrivers(environment, direction, driver, kListBufferSize, &driverLength, attributes,
                       sizeof attributes, &attributesLength);
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO)
            break;
        direction = SQL_FETCH_NEXT;
        out->Add(CString(reinterpret_cast<const char*>(driver)));
    }
    SQLFreeEnv(environment);
}

// ---------------------------------------------------------------------------------------------
// odbc.ini

BOOL CheckODBCDataSourceFields(const ODBCDataSourceFields& fields, CString* message,
                               ODBCFieldProblem* where) {
    if (where != nullptr)
        *where = ODBCFieldProblem::kNone;
    // An edited data source keeps the Driver key it has, whatever that is.
    if (!fields.editing) {
        if (fields.driver.IsEmpty())
            return Refuse(message, where, ODBCFieldProblem::kDriver, "Choose a driver.");
        if (HoldsLineEnd(fields.driver))
            return Refuse(message, where, ODBCFieldProblem::kDriver,
                          "The driver's name cannot hold a line break.");
        CStringArray drivers;
        ListODBCDrivers(&drivers);
        bool installed = false;
        for (INT_PTR i = 0; i < drivers.GetSize() && !installed; ++i)
            installed = drivers[i].CompareNoCase(fields.driver) == 0;
        if (!installed)
            return Refuse(message, where, ODBCFieldProblem::kDriver,
                          Quoted("The driver \"%s\" is not installed.", fields.driver));
    }

    const CString& name = fields.name;
    if (Trimmed(name).IsEmpty())
        return Refuse(message, where, ODBCFieldProblem::kName, "Enter a name for the data source.");
    if (HoldsLineEnd(name))
        return Refuse(message, where, ODBCFieldProblem::kName,
                      "A data source name cannot hold a line break.");
    if (name.FindOneOf("[]") >= 0)
        return Refuse(message, where, ODBCFieldProblem::kName,
                      "A data source name cannot hold \"[\" or \"]\".");
    if (!fields.editing) {
        if (!SQLValidDSN(name)) {
            CString text;
            text.Format(
                "The ODBC installer does not accept the name \"%s\": a name has at most "
                "%d characters and none of these: []{}(),;?*=!@\\",
                name.GetString(), SQL_MAX_DSN_LENGTH);
            return Refuse(message, where, ODBCFieldProblem::kName, text);
        }
        if (Lists(SQL_FETCH_FIRST, name, true))
            return Refuse(message, where, ODBCFieldProblem::kName,
                          Quoted("A data source named \"%s\" already exists.", name));
    }

    for (size_t i = 0; i < fields.attributes.size(); ++i) {
        const CString key = Trimmed(fields.attributes[i].first);
        const CString value = Trimmed(fields.attributes[i].second);
        const ODBCFieldProblem rows = ODBCFieldProblem::kAttributes;
        if (key.IsEmpty())
            return Refuse(message, where, rows, "Every setting needs a key.");
        if (HoldsLineEnd(fields.attributes[i].first) || HoldsLineEnd(fields.attributes[i].second))
            return Refuse(message, where, rows,
                          Quoted("The setting \"%s\" cannot hold a line break.", key));
        if (key.Find('=') >= 0)
            return Refuse(message, where, rows, Quoted("The key \"%s\" cannot hold \"=\".", key));
        // The ini files take a line that begins so for a section or a comment.
        if (key[0] == '[' || key[0] == '#' || key[0] == ';')
            return Refuse(message, where, rows,
                          Quoted("The key \"%s\" cannot begin with \"[\", \"#\" or \";\".", key));
        if (key.CompareNoCase(kDriverKey) == 0)
            return Refuse(message, where, rows,
                          "The driver is chosen above; it cannot be a setting as well.");
        for (size_t j = 0; j < i; ++j) {
            if (Trimmed(fields.attributes[j].first).CompareNoCase(key) == 0)
                return Refuse(message, where, rows, Quoted("The key \"%s\" is given twice.", key));
        }
        if (key.GetLength() + 1 + value.GetLength() > kODBCIniLineMax) {
            CString text;
            text.Format(
                "The setting \"%s\" is too long: odbc.ini keeps at most %d characters "
                "of key, \"=\" and value.",
                key.GetString(), kODBCIniLineMax);
            return Refuse(message, where, rows, text);
        }
    }
    return TRUE;
}

BOOL ReadODBCDataSourceFields(const CString& name, ODBCDataSourceFields* out, CString* message) {
    CString why;
    const BOOL system = LivesInSystemFile(name);
    if (!system && !Lists(SQL_FETCH_FIRST_USER, name)) {
        why = Quoted("The ODBC data source \"%s\" does not exist.", name);
    } else {
        ConfigModeScope mode(system);
        std::string keyList;
        if (ReadProfile(name, nullptr, &keyList)) {
            ODBCDataSourceFields fields;
            fields.editing = TRUE;
            fields.name = name;
            fields.system = system;
            bool complete = true;
            for (const CString& key : SplitKeyList(keyList)) {
                std::string value;
                bool present = false;
                complete = ReadProfile(name, key, &value, &present);
                if (!complete)
                    break;
                // Gone since the key list was read.
                if (!present)
                    continue;
                if (key.CompareNoCase(kDriverKey) == 0) {
                    fields.driver = CString(std::string_view(value));
                    continue;
                }
                // A key written twice by hand reads back once: the installer reads and writes
                // the first.
                bool seen = false;
                for (const auto& row : fields.attributes)
                    seen = seen || row.first.CompareNoCase(key) == 0;
                if (!seen)
                    fields.attributes.emplace_back(key, CString(std::string_view(value)));
            }
            if (complete) {
                *out = std::move(fields);
                return TRUE;
            }
        }
        why = Quoted("The settings of the ODBC data source \"%s\" could not be read.", name);
    }
    if (message != nullptr)
        *message = why;
    return FALSE;
}

BOOL WriteODBCDataSource(const ODBCDataSourceFields& fields, CString* message) {
    auto fail = [&](const CString& why) {
        if (message != nullptr)
            *message = NotWritten(fields.name, why);
        return FALSE;
    };
    const CString& name = fields.name;
    const SQLUSMALLINT fileList = fields.system ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST_USER;

    if (!fields.editing) {
        ConfigModeScope mode(fields.system);
        if (!SQLWriteDSNToIni(name, fields.driver))
            return fail(InstallerErrorText());
        for (const auto& [key, value] : fields.attributes) {
            if (!SQLWritePrivateProfileString(name, Trimmed(key), Trimmed(value), kOdbcIni)) {
                const CString why = InstallerErrorText();
                // Half a data source would be listed as a whole one.
                SQLRemoveDSNFromIni(name);
                return fail(why);
            }
        }
        return TRUE;
    }

    // Writing a key of a section that is gone would make one without a driver.
    if (!Lists(fileList, name))
        return fail("It no longer exists in that file.");
    ConfigModeScope mode(fields.system);
    std::string keyList;
    if (!ReadProfile(name, nullptr, &keyList))
        return fail("Its settings could not be read.");
    for (const auto& [key, value] : fields.attributes) {
        if (!SQLWritePrivateProfileString(name, Trimmed(key), Trimmed(value), kOdbcIni))
            return fail(InstallerErrorText());
    }
    for (const CString& key : SplitKeyList(keyList)) {
        if (key.CompareNoCase(kDriverKey) == 0)
            continue;
        bool kept = false;
        for (const auto& row : fields.attributes)
            kept = kept || Trimmed(row.first).CompareNoCase(key) == 0;
        // A null value takes the key out of the section.
        if (!kept && !SQLWritePrivateProfileString(name, key, nullptr, kOdbcIni))
            return fail(InstallerErrorText());
    }
    return TRUE;
}
