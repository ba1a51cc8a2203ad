/*
 * Runs statements through a Java class that drives JDBC, reached over JNI. EnsureJDBCEnvironment
 * fills g_methods, the process-wide table of classes and method identifiers; each data source then
 * owns one Java object, javaObject_, on which its methods call. A statement goes from
 * ExecuteStatement to Execute, which passes the text, the row window and the bound parameters to
 * doExecute; FetchIntoResult later copies the Java result value by value into result_. Java calls
 * are followed by CheckJavaException or ExceptionClear, because JNI permits very few calls while
 * an exception is pending. Errors become records on the request or wait in keptErrors_.
 */
#include "data/jdbc_data_source.h"

#include <jni.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "data/jdbc_definitions.h"
#include "engine/java_text.h"
#include "engine/java_vm_host.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/variable.h"
#include "foundation/log.h"

namespace {

// ---- JNI helpers ----

// A local reference released when it goes out of scope. A thread attached from native code
// keeps its local references until it detaches, so every one is released where it is used.
template <typename T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    // A copy would release the same reference a second time.
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    ~LocalRef() {
        if (ref_ != nullptr) {
            env_->DeleteLocalRef(ref_);
        }
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

// The characters of a Java string of `units` UTF-16 units: a surrogate pair is one.
uint32_t CountJavaCharacters(JNIEnv* env, jstring value, jsize units) {
    // Between GetStringCritical and its release no other JNI call may be made and the thread must
    // not block, so the loop only reads and counts. When the characters cannot be had, the unit
    // count stands in, which is too high by one for each surrogate pair.
    const jchar* chars = env->GetStringCritical(value, nullptr);
    if (chars == nullptr) {
        env->ExceptionClear();
        return static_cast<uint32_t>(units);
    }
    uint32_t pairs = 0;
    for (jsize i = 0; i + 1 < units; ++i) {
        // Only a high half directly followed by a low half is a pair, and the extra step skips
        // that low half; a lone half still counts as a character. The letter A and one emoji are 3
        // units with 1 pair, so 2 characters.
        if (chars[i] >= 0xD800 && chars[i] <= 0xDBFF && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] <= 0xDFFF) {
            ++pairs;
            ++i;
        }
    }
    env->ReleaseStringCritical(value, const_cast<jchar*>(chars));
    return static_cast<uint32_t>(units) - pairs;
}

// ---- The process-wide method table ----

struct JDBCMethodTable {
    // The global references keep the classes loaded, and the method identifiers below stay valid
    // only as long as their class is. Unlike local references, both may be used from any thread.
    jclass dataSourceClass = nullptr;  // global references
    jclass paramClass = nullptr;
    jclass resultClass = nullptr;
    jmethodID init = nullptr;
    jmethodID doConnect = nullptr;
    jmethodID doExecuteCount = nullptr;
    jmethodID doExecute = nullptr;
    jmethodID doFetchAllRows = nullptr;
    jmethodID doDisConnect = nullptr;
    jmethodID doCommit = nullptr;
    jmethodID doRollback = nullptr;
    jmethodID clearTransactionConnection = nullptr;
    jmethodID setTransactionIsolation = nullptr;
    jmethodID getBoundParameters = nullptr;
    jmethodID getDBMSName = nullptr;
    jmethodID getDBMSVersion = nullptr;
    jmethodID getDBMSGrammarSupport = nullptr;
    jmethodID getMaxConnections = nullptr;
    jmethodID getTables = nullptr;
    jmethodID getColumns = nullptr;
    jmethodID paramInit = nullptr;
    jmethodID addBoundParam = nullptr;
    jmethodID getBoundParamValue = nullptr;
    jmethodID getRowCount = nullptr;
    jmethodID getColumnCount = nullptr;
    jmethodID getColumnName = nullptr;
    jmethodID getColumnTypes = nullptr;
    jmethodID getResult = nullptr;
};

JDBCMethodTable g_methods;
// Set only after g_methods has been bound completely, so a thread that reads true may use the
// table without taking the lock.
std::atomic<bool> g_environmentReady{false};
// Serialises the binding of g_methods and the reset of the flag.
std::mutex g_setupLock;

constexpr const char kDataSourceClassName[] = "JDBCDataSource";
constexpr const char kParamClassName[] = "BoundParamArray";
constexpr const char kResultClassName[] = "ResultMeta";
constexpr int32_t kFetchWholeResult = 2;
// A chain longer than this is cut: a chain that loops back on itself would never end.
constexpr int32_t kMaxExceptionChain = 100;

// One entry of a binding list; slot points at the field of g_methods that receives the identifier.
// The signature is a JNI descriptor and must match the Java method exactly:
// "(II)Ljava/lang/String;" takes two ints and returns a String.
struct MethodBinding {
    const char* name;
    const char* signature;
    jmethodID* slot;
};

// Finds the class, keeps a global reference to it and binds its methods in order; false at the
// first one missing.
bool BindClass(JNIEnv* env, const char* className, jclass* classSlot,
               const std::vector<MethodBinding>& methods) {
    LocalRef<jclass> found(env, env->FindClass(className));
    if (!found) {
        env->ExceptionClear();
        return false;
    }
    // A repeated binding, after a reset or a failed attempt, keeps the global reference it already
    // has; making another would leak the first.
    if (*classSlot == nullptr) {
        *classSlot = static_cast<jclass>(env->NewGlobalRef(found.get()));
        if (*classSlot == nullptr) {
            return false;
        }
    }
    for (const MethodBinding& method : methods) {
        *method.slot = env->GetMethodID(found.get(), method.name, method.signature);
        // A method that is not found leaves a Java error pending besides the null identifier, and
        // it must be cleared before the next JNI call.
        if (*method.slot == nullptr) {
            env->ExceptionClear();
            return false;
        }
    }
    return true;
}

bool BindJavaMethods(JNIEnv* env) {
    // The classes are bound in turn and the first failure ends the chain. Slots filled up to then
    // keep their values, so the table may be used only when the answer is true.
    JDBCMethodTable& m = g_methods;
    return BindClass(
               env, kDataSourceClassName, &m.dataSourceClass,
               {
                   {"<init>", "()V", &m.init},
                   {"doConnect", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I",
                    &m.doConnect},
                   {"doExecuteCount", "(Ljava/lang/String;LBoundParamArray;)I", &m.doExecuteCount},
                   {"doExecute", "(Ljava/lang/String;IILBoundParamArray;I)I", &m.doExecute},
                   {"doFetchAllRows", "()LResultMeta;", &m.doFetchAllRows},
                   {"doDisConnect", "()V", &m.doDisConnect},
                   {"doCommit", "()V", &m.doCommit},
                   {"doRollback", "()V", &m.doRollback},
                   {"clearTransactionConnection", "()V", &m.clearTransactionConnection},
                   {"setTransactionIsolation", "(I)V", &m.setTransactionIsolation},
                   {"getBoundParameters", "()LBoundParamArray;", &m.getBoundParameters},
                   {"getDBMSName", "()Ljava/lang/String;", &m.getDBMSName},
                   {"getDBMSVersion", "()Ljava/lang/String;", &m.getDBMSVersion},
                   {"getDBMSGrammarSupport", "()I", &m.getDBMSGrammarSupport},
                   {"getMaxConnections", "()I", &m.getMaxConnections},
                   {"getTables", "(Z)LResultMeta;", &m.getTables},
                   {"getColumns", "(Ljava/lang/String;Ljava/lang/String;)LResultMeta;",
                    &m.getColumns},
               }) &&
           BindClass(env, kParamClassName, &m.paramClass,
                     {
                         {"<init>", "()V", &m.paramInit},
                         {"addBoundParam", "(Ljava/lang/String;IIII)I", &m.addBoundParam},
                         {"getBoundParamValue", "(I)Ljava/lang/String;", &m.getBoundParamValue},
                     }) &&
           BindClass(env, kResultClassName, &m.resultClass,
                     {
                         {"getRowCount", "()I", &m.getRowCount},
                         {"getColumnCount", "()I", &m.getColumnCount},
                         {"getColumnName", "(I)Ljava/lang/String;", &m.getColumnName},
                         {"getColumnTypes", "()[I", &m.getColumnTypes},
                         {"getResult", "(II)Ljava/lang/String;", &m.getResult},
                     });
}

// ---- Fetched-value formatting ----

struct TypeMapping {
    uint32_t typeCode;
    int32_t sqlType;
};

// The column type codes as sent to Java.
constexpr TypeMapping kTypeCodeToJava[] = {
    {kColumnBit, -7},        {kColumnShort, 4},         {kColumnLong, 4},
    {kColumnLongBinary, -4}, {kColumnVarBinary, -3},    {kColumnBinary, -2},
    {kColumnLongChar, -1},   {kColumnWideLongChar, -1}, {kColumnText, 1},
    {kColumnWideChar, 1},    {kColumnDecimal, 8},       {kColumnDouble, 8},
    {kColumnFloat, 8},       {kColumnVarChar, 12},      {kColumnWideVarChar, 12},
    {kColumnDate, 91},       {kColumnTime, 92},         {kColumnTimestamp, 93},
    {kColumnBlob, 2004},     {kColumnClob, 2005},
};

// The java.sql.Types numbers as read back.
constexpr TypeMapping kJavaToTypeCode[] = {
    {kColumnBit, -7},      {kColumnShort, -6},      {kColumnShort, 5},      {kColumnLong, -5},
    {kColumnLong, 4},      {kColumnLongBinary, -4}, {kColumnVarBinary, -3}, {kColumnBinary, -2},
    {kColumnLongChar, -1}, {kColumnText, 1},        {kColumnDecimal, 2},    {kColumnDecimal, 3},
    {kColumnDouble, 6},    {kColumnDouble, 8},      {kColumnFloat, 7},      {kColumnVarChar, 12},
    {kColumnDate, 91},     {kColumnTime, 92},       {kColumnTimestamp, 93}, {kColumnBlob, 2004},
    {kColumnClob, 2005},
};

JNIEnv* ThreadEnv() {
    return GetThreadJNIEnv();
}

// The calling thread's JNI environment for a call on the data source's Java object: the error
// code without an environment or without the object, else kDataSourceOk with *env set.
int16_t EnvForObject(jobject object, JNIEnv** env) {
    *env = ThreadEnv();
    // javaObject_ stays null when the constructor could not create it. Methods that start here
    // then return an error code instead of calling JNI with a null object.
    if (*env == nullptr) {
        return kJDBCNoJavaEnvironment;
    }
    if (object == nullptr) {
        return kDataSourceLocalFailure;
    }
    return kDataSourceOk;
}

// Whether an SQLSTATE tells that the session is gone: class 08 is a connection exception
// whatever the driver; 57P01-57P03 are PostgreSQL's administrator shutdown, crash shutdown and
// "cannot connect now".
bool IsConnectionLossState(const CText& state) {
    if (state.GetCharCount() != 5) {
        return false;
    }
    // 08006 matches through its class and 57P01 as a full code, while 57014 shares only the class
    // 57 and does not match.
    const std::string text(state.GetString(), 5);
    return text.compare(0, 2, "08") == 0 || text == "57P01" || text == "57P02" || text == "57P03";
}

}  // namespace

// ---- Free functions ----

int32_t JavaSqlTypeOfTypeCode(uint32_t typeCode) {
    // The way to Java and back is not symmetrical: kColumnDecimal goes out as 8, and 8 is read
    // back as kColumnDouble; kColumnShort goes out as 4, which is read back as kColumnLong.
    for (const TypeMapping& mapping : kTypeCodeToJava) {
        if (mapping.typeCode == typeCode) {
            return mapping.sqlType;
        }
    }
    return 1111;  // OTHER
}

uint32_t TypeCodeOfJavaSqlType(int32_t sqlType) {
    // A type number without an entry, such as 16 (BOOLEAN), ends as kColumnObject and not as an
    // error.
    for (const TypeMapping& mapping : kJavaToTypeCode) {
        if (mapping.sqlType == sqlType) {
            return mapping.typeCode;
        }
    }
    return kColumnObject;
}

void ResetJDBCEnvironment() {
    // The lock makes a reset wait for a setup in progress, whose final store would otherwise
    // overwrite it. Only the flag changes here; the classes and identifiers stay in g_methods
    // until the next EnsureJDBCEnvironment binds them again.
    std::lock_guard<std::mutex> hold(g_setupLock);
    g_environmentReady.store(false);
}

bool EnsureJDBCEnvironment() {
    if (g_environmentReady.load()) {
        return true;
    }
    std::lock_guard<std::mutex> hold(g_setupLock);
    // Another thread may have finished the setup while this one waited for the lock.
    if (g_environmentReady.load()) {
        return true;
    }
    std::string path = JDBCDefinitionsPath();
    JNIEnv* env = ThreadEnv();
    if (env == nullptr) {
        return false;
    }
    // The block below ends before ReleaseThreadJNIEnv, so that its local references are deleted
    // while env may still be used.
    bool bound = false;
    {
        LocalRef<jclass> found(env, env->FindClass(kDataSourceClassName));
        if (!found) {
            env->ExceptionClear();
        }
        LocalRef<jstring> javaPath(
            env, NewJavaString(env, path.data(), static_cast<uint32_t>(path.size())));
        jmethodID initEnvironment = found
                                        ? env->GetStaticMethodID(found.get(), "initJDBCEnvironment",
                                                                 "(Ljava/lang/String;)I")
                                        : nullptr;
        if (initEnvironment == nullptr) {
            env->ExceptionClear();
        }
        if (found && javaPath && initEnvironment != nullptr) {
            // Neither the number returned nor an exception thrown decides the outcome here; the
            // answer of this function depends on the binding that follows.
            env->CallStaticIntMethod(found.get(), initEnvironment, javaPath.get());
            env->ExceptionClear();
            bound = BindJavaMethods(env);
            // A half-bound table must never count as ready: its missing methods would be
            // called with null identifiers.
            g_environmentReady.store(bound);
        }
    }
    ReleaseThreadJNIEnv(true);
    return bound;
}

// ---- TJDBCDataSource ----

TJDBCDataSource::TJDBCDataSource(TQueryThread* request, const CText* name, const CText* host)
    : TDataSource(request, name, host) {
    // A failed setup is tried again by the next data source constructed, since the flag then is
    // still false. This object itself stays without a Java object and its calls fail.
    if (!g_environmentReady.load()) {
        EnsureJDBCEnvironment();
    }
    JNIEnv* env = ThreadEnv();
    if (env == nullptr || !g_environmentReady.load()) {
        return;
    }
    LocalRef<jobject> made(env, env->NewObject(g_methods.dataSourceClass, g_methods.init));
    if (!made) {
        env->ExceptionClear();
        return;
    }
    // The local reference belongs to this thread and ends with this scope. The object has to
    // outlive both, so it is held by a global one, which the destructor deletes.
    javaObject_ = env->NewGlobalRef(made.get());
}

TJDBCDataSource::~TJDBCDataSource() {
    if (javaObject_ != nullptr) {
        if (JNIEnv* env = ThreadEnv()) {
            env->DeleteGlobalRef(javaObject_);
        }
        javaObject_ = nullptr;
    }
    ReleaseThreadJNIEnv(true);
}

bool TJDBCDataSource::CheckJavaException(JNIEnv_* env) {
    // Answers true for any Java exception, but only an SQLException leaves records. A caller that
    // gets true must not use the result of the Java call before it.
    if (!env->ExceptionCheck()) {
        return false;
    }
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    // Cleared before the report, which itself calls methods on the exception object and could not
    // do so while the exception is pending.
    env->ExceptionClear();
    ReportSQLExceptions(env, thrown.get());
    return true;
}

void TJDBCDataSource::ReportSQLExceptions(JNIEnv_* env, _jthrowable* thrown) {
    if (thrown == nullptr) {
        return;
    }
    LocalRef<jclass> sqlException(env, env->FindClass("java/sql/SQLException"));
    if (!sqlException) {
        env->ExceptionClear();
        return;
    }
    // Other throwables, such as a NullPointerException, leave no record; the caller still learns
    // of the failure from CheckJavaException.
    if (!env->IsInstanceOf(thrown, sqlException.get())) {
        return;
    }
    jmethodID getMessage =
        env->GetMethodID(sqlException.get(), "getMessage", "()Ljava/lang/String;");
    jmethodID getSQLState =
        env->GetMethodID(sqlException.get(), "getSQLState", "()Ljava/lang/String;");
    jmethodID getErrorCode = env->GetMethodID(sqlException.get(), "getErrorCode", "()I");
    jmethodID getNextException =
        env->GetMethodID(sqlException.get(), "getNextException", "()Ljava/sql/SQLException;");
    if (getMessage == nullptr || getSQLState == nullptr || getErrorCode == nullptr ||
        getNextException == nullptr) {
        env->ExceptionClear();
        return;
    }
    TErrorRecord record;
    record.errorClass = kErrorClassDBMS;
    record.number2 = 0;
    bool lost = false;
    // A reference of its own lets the loop delete each link in the same way, while the one passed
    // in stays with the caller.
    jobject current = env->NewLocalRef(thrown);
    for (int32_t depth = 0; current != nullptr && depth < kMaxExceptionChain; ++depth) {
        {
            LocalRef<jstring> message(
                env, static_cast<jstring>(env->CallObjectMethod(current, getMessage)));
            env->ExceptionClear();
            if (message) {
                CText text;
                JavaStringToText(env, message.get(), &text);
                SetErrorText(record.message1, text);
            }
            LocalRef<jstring> state(
                env, static_cast<jstring>(env->CallObjectMethod(current, getSQLState)));
            env->ExceptionClear();
            if (state) {
                CText text;
                JavaStringToText(env, state.get(), &text);
                SetErrorText(record.message2, text);
                lost = lost || IsConnectionLossState(text);
            }
            record.number1 = env->CallIntMethod(current, getErrorCode);
            env->ExceptionClear();
        }
        // One record per link, in the order of the chain, so a batch failure with three linked
        // exceptions leaves three records.
        LeaveRecord(record);
        jobject next = env->CallObjectMethod(current, getNextException);
        env->ExceptionClear();
        // Released only after the next link was fetched from it.
        env->DeleteLocalRef(current);
        current = next;
    }
    // Not null only when the chain was cut at kMaxExceptionChain; the link that was fetched but
    // not visited still has to be released.
    if (current != nullptr) {
        env->DeleteLocalRef(current);
    }
    if (lost && connected_) {
        // The driver answers every later statement with "closed" while the source would still
        // look usable: close it now, so that the pool and the caller see the loss.
        TErrorRecord loss;
        GetServerErrorInfo(kJDBCConnectionLost, &loss);
        // Follows the driver's own records, so the cause is reported before the loss. It is left
        // before closing, because closing may add records of its own.
        LeaveRecord(loss);
        CloseConnection(0);
    }
}

void TJDBCDataSource::LeaveRecord(const TErrorRecord& record) {
    // With a request the record goes straight to it. Without one it joins keptErrors_, which
    // GetLastError empties oldest first.
    if (request_ != nullptr) {
        request_->AddError(record);
    } else {
        keptErrors_.push_back(record);
    }
}

int16_t TJDBCDataSource::GetLastError(TErrorRecord* out) {
    if (keptErrors_.empty()) {
        return kDataSourceGeneralError;
    }
    if (out != nullptr) {
        *out = keptErrors_.front();
    }
    // The record is removed even when out is null, so such a call discards one error.
    keptErrors_.pop_front();
    return kDataSourceOk;
}

void TJDBCDataSource::ReadDBMSInfo(JNIEnv_* env) {
    {
        LocalRef<jstring> name(
            env, static_cast<jstring>(env->CallObjectMethod(javaObject_, g_methods.getDBMSName)));
        // The first exception ends the whole inquiry and the remaining fields keep their former
        // values. Connect does not check for this, so missing details do not make the connection
        // fail.
        if (CheckJavaException(env)) {
            return;
        }
        if (name) {
            JavaStringToText(env, name.get(), &dbmsName_);
        }
    }
    {
        LocalRef<jstring> version(env, static_cast<jstring>(env->CallObjectMethod(
                                           javaObject_, g_methods.getDBMSVersion)));
        if (CheckJavaException(env)) {
            return;
        }
        if (version) {
            JavaStringToText(env, version.get(), &dbmsVersion_);
        }
    }
    jint grammar = env->CallIntMethod(javaObject_, g_methods.getDBMSGrammarSupport);
    if (CheckJavaException(env)) {
        return;
    }
    grammarSupport_ = static_cast<uint32_t>(grammar);
    jint connections = env->CallIntMethod(javaObject_, g_methods.getMaxConnections);
    if (CheckJavaException(env)) {
        return;
    }
    maxConnections_ = static_cast<uint16_t>(connections & 0xFFFF);
}

int16_t TJDBCDataSource::Connect(bool) {
    JNIEnv* env = nullptr;
    if (const int16_t ready = EnvForObject(javaObject_, &env); ready != kDataSourceOk) {
        return ready;
    }
    CText sourceName;
    CText userName;
    CText userPassword;
    GetDataSourceName(sourceName);
    GetLogin(userName, userPassword);
    LocalRef<jstring> javaName(env, NewJavaString(env, sourceName));
    LocalRef<jstring> javaUser(env, NewJavaString(env, userName));
    LocalRef<jstring> javaPassword(env, NewJavaString(env, userPassword));
    // A text that could not be turned into a Java string ends the attempt before the driver is
    // called.
    if (!javaName || !javaUser || !javaPassword) {
        return kDataSourceLocalFailure;
    }
    keptErrors_.clear();
    jint answer = env->CallIntMethod(javaObject_, g_methods.doConnect, javaName.get(),
                                     javaUser.get(), javaPassword.get());
    if (CheckJavaException(env)) {
        return kDataSourceGeneralError;
    }
    // Only -1 means that the source was not found; any other number without an exception counts as
    // connected.
    if (answer == -1) {
        return kDataSourceNotFound;
    }
    // Set before ReadDBMSInfo, so that a connection lost during those inquiries is recognised and
    // closed by ReportSQLExceptions.
    connected_ = true;
    // Serves as a fallback: the source name stays in dbmsName_ when the driver does not tell its
    // own, and the Is... tests below then judge that name.
    dbmsName_.AssignText(sourceName);
    ReadDBMSInfo(env);
    // Disconnect counts the connection out of the statistics, so it is counted in here.
    if (stats_ != nullptr) {
        stats_->NoteConnectionOpened();
    }
    // BeginTransaction only notes the isolation level, so a connection made while a transaction is
    // active has to be given it now.
    if (transaction_.IsActive()) {
        BeginTransactionMode();
    }
    return kDataSourceOk;
}

int16_t TJDBCDataSource::Disconnect(uint32_t) {
    JNIEnv* env = nullptr;
    if (const int16_t ready = EnvForObject(javaObject_, &env); ready != kDataSourceOk) {
        return ready;
    }
    // Closed even when the driver complains: the bridge has let its connection go.
    const bool wasConnected = connected_;
    // Cleared before doDisConnect runs, so that a connection loss reported by that very call does
    // not make ReportSQLExceptions close the connection again. Through wasConnected a second
    // Disconnect counts nothing out of the statistics.
    connected_ = false;
    env->CallVoidMethod(javaObject_, g_methods.doDisConnect);
    if (wasConnected && stats_ != nullptr) {
        stats_->NoteConnectionClosed();
    }
    if (CheckJavaException(env)) {
        return kDataSourceGeneralError;
    }
    return kDataSourceOk;
}

_jobject* TJDBCDataSource::MakeBoundParamArray(JNIEnv_* env, int16_t* code) {
    // Made even when no parameter is bound, so for the callers a null answer always means failure,
    // with the reason in *code. The local reference returned belongs to the caller, who wraps it
    // in a LocalRef.
    jobject params = env->NewObject(g_methods.paramClass, g_methods.paramInit);
    if (params == nullptr) {
        env->ExceptionClear();
        *code = kDataSourceLocalFailure;
        return nullptr;
    }
    *code = PassBoundParameters(env, params);
    if (*code != 0) {
        env->DeleteLocalRef(params);
        return nullptr;
    }
    return params;
}

int16_t TJDBCDataSource::PassBoundParameters(JNIEnv_* env, _jobject* params) {
    uint32_t count = boundParams_.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        TBoundParameter* parameter = boundParams_.ParameterAt(i);
        if (parameter == nullptr) {
            continue;
        }
        // Every value crosses as text, together with the java.sql.Types number of its type; the
        // conversion is left to the Java side. The reference is released on each round, so many
        // parameters do not pile up.
        LocalRef<jstring> value(env, NewJavaString(env, parameter->value));
        if (!value) {
            return kJDBCNoJavaEnvironment;
        }
        env->CallIntMethod(params, g_methods.addBoundParam, value.get(),
                           static_cast<jint>(JavaSqlTypeOfTypeCode(parameter->typeCode)),
                           static_cast<jint>(parameter->direction),
                           static_cast<jint>(parameter->columnSize),
                           static_cast<jint>(parameter->decimalDigits));
        if (CheckJavaException(env)) {
            return kJDBCNoJavaEnvironment;
        }
    }
    return kDataSourceOk;
}

int16_t TJDBCDataSource::ReadOutputParameters(JNIEnv_* env) {
    LocalRef<jobject> params(env, env->CallObjectMethod(javaObject_, g_methods.getBoundParameters));
    if (CheckJavaException(env) || !params) {
        return kDataSourceLocalFailure;
    }
    uint32_t count = boundParams_.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        TBoundParameter* parameter = boundParams_.ParameterAt(i);
        // Input parameters keep the value that was bound; the others are overwritten with what the
        // statement left in them.
        if (parameter == nullptr || parameter->direction == TBoundParameter::kInput) {
            continue;
        }
        // The position in boundParams_ is also the position asked for in Java, so the order in
        // which PassBoundParameters adds the entries matters.
        LocalRef<jstring> value(
            env, static_cast<jstring>(env->CallObjectMethod(
                     params.get(), g_methods.getBoundParamValue, static_cast<jint>(i))));
        if (CheckJavaException(env) || !value) {
            return kJDBCNoJavaEnvironment;
        }
        JavaStringToText(env, value.get(), &parameter->value);
    }
    return kDataSourceOk;
}

int16_t TJDBCDataSource::Execute(CText* statement) {
    if (statement == nullptr) {
        return kDataSourceOk;
    }
    keptErrors_.clear();
    statementText_.AssignText(*statement);
    lastStatement_.AssignText(*statement);
    // Copied before the reset below, which comes ahead of the first return that can fail. A window
    // set for a failed statement therefore does not narrow the next one.
    uint32_t first = startRow_;
    uint32_t last = endRow_;
    // The window serves this statement only, whatever becomes of it.
    startRow_ = 0;
    endRow_ = 0;
    JNIEnv* env = nullptr;
    if (const int16_t ready = EnvForObject(javaObject_, &env); ready != kDataSourceOk) {
        return ready;
    }
    LocalRef<jstring> sql(env, NewJavaString(env, *statement));
    if (!sql) {
        return kDataSourceLocalFailure;
    }
    int16_t code = 0;
    // Owned by this scope from here on, so each later return releases the Java array.
    LocalRef<jobject> params(env, MakeBoundParamArray(env, &code));
    if (!params) {
        return code;
    }
    jint updated = env->CallIntMethod(javaObject_, g_methods.doExecute, sql.get(),
                                      static_cast<jint>(first), static_cast<jint>(last),
                                      params.get(), static_cast<jint>(kFetchWholeResult));
    if (CheckJavaException(env)) {
        return kDataSourceGeneralError;
    }
    if (request_ != nullptr) {
        request_->SetAffectedRows(updated);
    }
    // Part of the statement's outcome: when the output values cannot be read, the answer is an
    // error although the statement has already run.
    return ReadOutputParameters(env);
}

int16_t TJDBCDataSource::ExecuteCountQuery(CText* statement) {
    SetCountPending(true);
    // -1 stands for an unknown total and is replaced only when the count query succeeds, so a
    // failure cannot pass for a total of 0 rows.
    totalRows_ = -1;
    if (statement == nullptr) {
        return kDataSourceOk;
    }
    JNIEnv* env = nullptr;
    if (const int16_t ready = EnvForObject(javaObject_, &env); ready != kDataSourceOk) {
        return ready;
    }
    LocalRef<jstring> sql(env, NewJavaString(env, *statement));
    if (!sql) {
        return kDataSourceLocalFailure;
    }
    int16_t code = 0;
    LocalRef<jobject> params(env, MakeBoundParamArray(env, &code));
    if (!params) {
        return code;
    }
    // Unlike Execute, this passes no row window, so startRow_ and endRow_ remain set for the
    // statement that follows.
    jint count = env->CallIntMethod(javaObject_, g_methods.doExecuteCount, sql.get(), params.get());
    if (CheckJavaException(env)) {
        SetCountPending(false);
        if (stats_ != nullptr) {
            stats_->AddError();
        }
        return kDataSourceGeneralError;
    }
    totalRows_ = count;
    return kDataSourceOk;
}

int16_t TJDBCDataSource::Commit() {
    JNIEnv* env = nullptr;
    if (const int16_t ready = EnvForObject(javaObject_, &env); ready != kDataSourceOk) {
        return ready;
    }
    env->CallVoidMethod(javaObject_, g_methods.doCommit);
    // doCommit returns nothing, so an exception is the only sign of failure.
    return CheckJavaException(env) ? kDataSourceGeneralError : kDataSourceOk;
}

int16_t TJDBCDataSource::Rollback() {
    JNIEnv* env = nullptr;
    if (const int16_t ready = EnvForObject(javaObject_, &env); ready != kDataSourceOk) {
        return ready;
    }
    env->CallVoidMethod(javaObject_, g_methods.doRollback);
    return CheckJavaException(env) ? kDataSourceGeneralError : kDataSourceOk;
}

void TJDBCDataSource::SetInUse(bool inUse, TQueryThread* request) {
    // Returning the source also gives up this thread's JNI environment. javaObject_ is a global
    // reference and survives that, so another thread can take the source over.
    if (!inUse) {
        ReleaseThreadJNIEnv(true);
    }
    TDataSource::SetInUse(inUse, request);
}

bool TJDBCDataSource::IsMosselSQL() {
    // The length counts the name without its terminator, so a longer name that begins with it, for
    // example with a version appended, still matches.
    return DbmsNameStartsWith(dbmsName_, "Mossel SQL", 10);
}

bool TJDBCDataSource::IsBrantwoodSQL() {
    // The second name is compared with its terminator: a longer name does not match it.
    return DbmsNameStartsWith(dbmsName_, "Brantwood.SQL", 13) ||
           DbmsNameStartsWith(dbmsName_, "KORVELL", 8);
}

bool TJDBCDataSource::IsAccess() {
    return DbmsNameStartsWith(dbmsName_, "ACCESS", 6);
}

bool TJDBCDataSource::IsMicrosoftSQLServer() {
    return DbmsNameStartsWith(dbmsName_, "Microsoft SQL Server", 20);
}

bool TJDBCDataSource::IsSQLServer() {
    // Compared from the start of the name, so a name with the manufacturer in front does not match
    // here and is left to IsMicrosoftSQLServer.
    return DbmsNameStartsWith(dbmsName_, "SQL Server", 10);
}

bool TJDBCDataSource::IsOracle() {
    // The word may stand anywhere in the name, unlike in the prefix tests around it, and strstr
    // respects case. The test for an empty text comes first because strstr needs a valid string.
    return !dbmsName_.IsEmpty() && strstr(dbmsName_.GetString(), "Oracle") != nullptr;
}

bool TJDBCDataSource::IsFileMakerPro() {
    return DbmsNameStartsWith(dbmsName_, "FileMaker Pro", 13);
}

bool TJDBCDataSource::IsInformix() {
    return DbmsNameStartsWith(dbmsName_, "Informix", 8);
}

bool TJDBCDataSource::IsConnectionValid() {
    // connected_ is cleared by Disconnect, so a source closed after a connection loss is no longer
    // valid although its Java object still exists.
    return TDataSource::IsConnectionValid() && javaObject_ != nullptr && connected_;
}

int16_t TJDBCDataSource::ExecuteStatement(CText* statement) {
    // Parameters already marked as used are dropped before Execute; otherwise they are kept,
    // because Execute passes on whatever is bound at that moment.
    if (paramsUsed_) {
        ClearBoundParameters();
    }
    ResetResults();
    int16_t result = Execute(statement);
    if (result != 0) {
        NoteError(result);
    }
    // Runs after a failure too and is given the result code to tell the cases apart.
    RecordAffectedRows(result);
    return result;
}

void TJDBCDataSource::NoteFetchWarning(int32_t number, const char* state, uint32_t row,
                                       uint32_t column, const std::string& what) {
    // Row and column count from 1, and what brings its own leading colon: "Column 3, row 12: value
    // of 900 characters cut to 255".
    const std::string text =
        "Column " + std::to_string(column) + ", row " + std::to_string(row) + what;
    if (IsLogEnabled()) {
        LogTimestamp();
        LogMessage("ERROR", "JDBC fetch: %s", text.c_str());
    }
    currentRow_ = row;
    LeaveFetchWarning(number, state, text, &fetchWarnings_, &keptErrors_);
}

void TJDBCDataSource::StoreFetchedValue(JNIEnv_* env, _jobject* value, uint32_t row,
                                        uint32_t column, int32_t sqlType) {
    // itemBuffer_ is reused from value to value. When the wanted room cannot be had, size falls
    // back to the capacity present, and the limits below follow size, so a smaller buffer means
    // shorter values but no write past its end.
    uint32_t size = itemBufferSize_ != 0 ? itemBufferSize_ : kDefaultItemBufferSize;
    if (itemBuffer_.GetCapacity() < size && !itemBuffer_.Reserve(size)) {
        size = itemBuffer_.GetCapacity();
    }
    char* buffer = itemBuffer_.GetBuffer();
    uint32_t length = 0;
    uint32_t standIns = 0;
    const jsize total = env->GetStringLength(static_cast<jstring>(value));
    std::string whole;
    if (wholeValues_ && size > 0 && total >= 0 && static_cast<uint32_t>(total) > size - 1) {
        // Asked for whole values: a long one is stored from a copy of its own.
        whole.resize(static_cast<size_t>(total));
        length = CopyJavaString(env, static_cast<jstring>(value), whole.data(),
                                static_cast<uint32_t>(total), &standIns);
        buffer = whole.data();
    } else if (buffer != nullptr && size > 0) {
        // A value longer than the buffer is cut, leaving room for the terminator; every
        // Windows-1252 byte is one character, so no character is split.
        length = CopyJavaString(env, static_cast<jstring>(value), buffer, size - 1, &standIns);
        buffer[length] = '\0';
        // With a size of 8 and a value of 10 units, at most 7 bytes are stored, the terminator
        // follows them and a warning is left. The fetch itself goes on.
        if (total >= 0 && static_cast<uint32_t>(total) > size - 1) {
            const uint32_t characters =
                CountJavaCharacters(env, static_cast<jstring>(value), total);
            NoteFetchWarning(kFetchWarningValueCut, "01004", row, column,
                             ": value of " + std::to_string(characters) + " characters cut to " +
                                 std::to_string(length) +
                                 "; ask for whole values or increase ItemBufferSize");
        }
    }
    if (standIns > 0) {
        NoteFetchWarning(kFetchWarningStandIn, "01S52", row, column,
                         ": " + std::to_string(standIns) +
                             " character(s) without a Windows-1252 byte stored as '?'");
    }
    // An empty value skips the conversions and is stored as empty text.
    if (length > 0) {
        switch (sqlType) {
            case 2:
            case 3:
            case 6:
            case 7:
            case 8:
                // The types 2, 3, 6, 7 and 8 are NUMERIC, DECIMAL, FLOAT, REAL and DOUBLE;
                // whole-number types have no decimal character to change. With a point in the
                // database and a comma in the request, 3.14 is stored as 3,14.
                if (request_ != nullptr) {
                    CText dbDecimal;
                    CText decimal;
                    request_->GetDBDecimalChar(&dbDecimal);
                    request_->GetDecimalChar(&decimal);
                    if (!dbDecimal.IsEmpty() && !dbDecimal.Equals(decimal)) {
                        CText converted;
                        converted.AssignBytes(buffer, length);
                        converted.ReplaceAllExact(dbDecimal, decimal);
                        // The request's decimal text may be longer than the one it replaces, so
                        // the converted number can outgrow the buffer and is cut to leave room for
                        // the terminator.
                        length = std::min(converted.GetCharCount(), size - 1);
                        memcpy(buffer, converted.GetString(), length);
                        buffer[length] = '\0';
                    }
                }
                break;
            case 91:
            case 92:
            case 93: {
                // Stays empty without a request, and the format functions are then called with an
                // empty format.
                CText format;
                if (request_ != nullptr) {
                    if (sqlType == 91) {
                        request_->GetDateFormat(&format);
                    } else if (sqlType == 92) {
                        request_->GetTimeFormat(&format);
                    } else {
                        request_->GetTimestampFormat(&format);
                    }
                }
                uint32_t formatted = sqlType == 91   ? FormatDateText(buffer, size, format)
                                     : sqlType == 92 ? FormatTimeText(buffer, size, format)
                                                     : FormatTimestampText(buffer, size, format);
                // The format functions count the terminator: 11 for a date of ten characters gives
                // a length of 10. An answer of 0 is stored as empty text; the subtraction would
                // otherwise wrap around.
                length = formatted > 0 ? formatted - 1 : 0;
                break;
            }
            default:
                break;
        }
    }
    // The array grows on demand. Data rows start at 1, because row 0 holds the column names.
    while (result_->GetRows() < row) {
        result_->AddRow();
    }
    while (result_->GetColumns() < column) {
        result_->AddColumn();
    }
    result_->SetElement(row, column, buffer, length);
}

int16_t TJDBCDataSource::FetchIntoResult() {
    // Rows are written from 1 upwards, so the array must be present and empty; otherwise old and
    // new values would mix.
    if (result_ == nullptr || result_->GetRows() > 0) {
        NoteError(kDataSourceLocalFailure);
        return kDataSourceLocalFailure;
    }
    if (request_ != nullptr) {
        CText strip;
        GetVariableText(request_, "stripChars", "", &strip, 0);
        // Trimming is on unless stripChars says "false" in any case; an empty or different text
        // keeps it on. Without a request the earlier setting stays.
        trimBlanks_ = !(!strip.IsEmpty() && AsciiCompareNoCase(strip.GetString(), "false") == 0);
    }
    JNIEnv* env = ThreadEnv();
    if (env == nullptr || javaObject_ == nullptr) {
        return kJDBCNoJavaEnvironment;
    }
    // The count of warnings starts afresh for each fetch, not for each data source.
    fetchWarnings_ = 0;
    LocalRef<jobject> meta(env, env->CallObjectMethod(javaObject_, g_methods.doFetchAllRows));
    if (CheckJavaException(env) || !meta) {
        return kJDBCNoJavaEnvironment;
    }
    jint rows = env->CallIntMethod(meta.get(), g_methods.getRowCount);
    if (CheckJavaException(env)) {
        return kJDBCNoJavaEnvironment;
    }
    // Without rows the method ends here, before the headings, so an empty result carries no column
    // names either.
    if (rows <= 0) {
        return kDataSourceOk;
    }
    jint columns = env->CallIntMethod(meta.get(), g_methods.getColumnCount);
    if (CheckJavaException(env)) {
        return kJDBCNoJavaEnvironment;
    }
    bool headingsStored = true;
    for (jint c = 0; c < columns; ++c) {
        LocalRef<jstring> heading(env, static_cast<jstring>(env->CallObjectMethod(
                                           meta.get(), g_methods.getColumnName, c)));
        if (CheckJavaException(env)) {
            return kJDBCNoJavaEnvironment;
        }
        if (!headingsStored) {
            continue;
        }
        // Java counts the columns from 0, the result array from 1: c = 0 becomes column 1.
        uint32_t column = static_cast<uint32_t>(c) + 1;
        if (column > result_->GetColumns()) {
            result_->AddColumn();
        }
        CText name;
        if (heading) {
            JavaStringToText(env, heading.get(), &name);
        }
        if (result_->SetElement(0, column, name.IsEmpty() ? "" : name.GetString(),
                                name.GetCharCount()) == Array::kOutside) {
            if (request_ != nullptr) {
                CText extra("row = ");
                extra.AppendNumber(0);
                extra.AppendString(" col = ");
                extra.AppendUnsigned(column);
                // Reported once. The flag then stops the storing of further names, while the loop
                // still walks through them and the rows are fetched as usual.
                request_->ReportError(kArrayRangeError, &extra);
            }
            headingsStored = false;
        }
    }
    // 12 is VARCHAR, which StoreFetchedValue stores without conversion, so a column for which Java
    // names no type is treated as plain text.
    std::vector<int32_t> types(static_cast<size_t>(columns), 12);
    {
        LocalRef<jintArray> javaTypes(env, static_cast<jintArray>(env->CallObjectMethod(
                                               meta.get(), g_methods.getColumnTypes)));
        if (CheckJavaException(env) || !javaTypes) {
            return kJDBCNoJavaEnvironment;
        }
        // The smaller of both counts keeps the copy inside types when Java sends more entries than
        // there are columns.
        jsize available = std::min(env->GetArrayLength(javaTypes.get()), columns);
        std::vector<jint> copied(static_cast<size_t>(available));
        if (available > 0) {
            env->GetIntArrayRegion(javaTypes.get(), 0, available, copied.data());
        }
        std::copy(copied.begin(), copied.end(), types.begin());
    }
    for (jint r = 0; r < rows; ++r) {
        for (jint c = 0; c < columns; ++c) {
            // One reference per value, released at the end of each round: 1000 rows of 20 columns
            // would otherwise hold 20000 of them at once.
            LocalRef<jstring> value(env, static_cast<jstring>(env->CallObjectMethod(
                                             meta.get(), g_methods.getResult, r, c)));
            // A null reference counts as a failure, so the Java side has to deliver an SQL NULL as
            // a string. Rows stored before the failure stay in result_.
            if (CheckJavaException(env) || !value) {
                return kJDBCNoJavaEnvironment;
            }
            StoreFetchedValue(env, value.get(), static_cast<uint32_t>(r) + 1,
                              static_cast<uint32_t>(c) + 1, types[static_cast<size_t>(c)]);
        }
    }
    // Reached only when every value has been stored.
    SetStartRow(1);
    return kDataSourceOk;
}

void TJDBCDataSource::SetMaxRows(CText* startRow, CText* maxRows) {
    uint32_t start = startRow != nullptr && !startRow->IsEmpty() ? startRow->ToUInt() : 0;
    uint32_t count = maxRows != nullptr && !maxRows->IsEmpty() ? maxRows->ToUInt() : 0;
    startRow_ = start;
    endRow_ = count;
    // The window is kept as first and last row: start 11 with 10 rows gives 11 to 20. For a start
    // of 0 or 1 the count itself already is the last row, and a count of 0 leaves endRow_ at 0.
    // Execute uses the window once and clears it.
    if (start >= 2 && count != 0) {
        endRow_ = start + count - 1;
    }
}

void TJDBCDataSource::ResetResults() {
    resultColumnCount_ = 0xFFFF;
    currentColumn_ = 0;
    TDataSource::ResetResults();
}

void TJDBCDataSource::BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) {
    // Nothing is sent to Java here; the isolation level waits in transaction_ until
    // BeginTransactionMode passes it on.
    transaction_.Begin(rollbackOnError != 0, isolation);
}

bool TJDBCDataSource::EndTransactionMode() {
    JNIEnv* env = ThreadEnv();
    if (env == nullptr || javaObject_ == nullptr) {
        return false;
    }
    env->CallVoidMethod(javaObject_, g_methods.clearTransactionConnection);
    return !CheckJavaException(env);
}

void TJDBCDataSource::BeginTransactionMode() {
    JNIEnv* env = ThreadEnv();
    if (env == nullptr || javaObject_ == nullptr) {
        return;
    }
    env->CallVoidMethod(javaObject_, g_methods.setTransactionIsolation,
                        static_cast<jint>(transaction_.GetIsolationLevel()));
    // The answer is not needed, but the call is: it clears a pending exception, which would upset
    // the next JNI call, and records an SQL error.
    CheckJavaException(env);
}

bool TJDBCDataSource::AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction,
                                        uint32_t columnSize, uint32_t decimalDigits, CText* name) {
    if (!TDataSource::AddBoundParameter(value, typeCode, direction, columnSize, decimalDigits,
                                        name)) {
        return false;
    }
    // Replaced only after the base class has accepted the parameter. The caller's text now is the
    // JDBC placeholder that belongs in the statement, while the value itself travels separately;
    // when the base refuses, the text is left as it was.
    value->AssignString("?");
    return true;
}

void TJDBCDataSource::FormatDateLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kDateEscapeFormat);
}

void TJDBCDataSource::FormatTimeLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kTimeEscapeFormat);
}

void TJDBCDataSource::FormatTimestampLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kTimestampEscapeFormat);
}

void TJDBCDataSource::ConvertDecimalChar(CText* value, CText* decimalChar) {
    if (value == nullptr || decimalChar == nullptr || IsMosselSQL()) {
        return;
    }
    // Every point is replaced, not just the first: with a comma as decimal character, 3.14 becomes
    // 3,14.
    value->ReplaceAllExact(CText("."), *decimalChar);
}

void TJDBCDataSource::GetKindName(CText* out) {
    out->AssignString("JDBC");
}

uint32_t TJDBCDataSource::GetKindCode() {
    return kDataSourceKindJDBC;
}

void TJDBCDataSource::GetDisplayName(CText* out) {
    out->AssignText(dbmsName_);
    out->AppendString("/");
    out->AppendText(dbmsVersion_);
}

int32_t TJDBCDataSource::GetTableCatalog(CTableCatalogArray* out, const char* filter) {
    if (out == nullptr) {
        return 0;
    }
    JNIEnv* env = ThreadEnv();
    if (env == nullptr || javaObject_ == nullptr) {
        return 0;
    }
    // The comparison is exact and respects case; any other filter, or none, asks for all tables.
    bool userTablesOnly = filter != nullptr && strcmp(filter, "USERTABLES") == 0;
    LocalRef<jobject> meta(env, env->CallObjectMethod(javaObject_, g_methods.getTables,
                                                      static_cast<jboolean>(userTablesOnly)));
    if (CheckJavaException(env) || !meta) {
        return 0;
    }
    jint rows = env->CallIntMethod(meta.get(), g_methods.getRowCount);
    if (CheckJavaException(env)) {
        return 0;
    }
    for (jint r = 0; r < rows; ++r) {
        TTableCatalogRec record;
        record.Init();
        // Columns of the Java result count from 0, and column 0 is not used here; 1 to 3 fill one
        // record.
        for (jint column = 1; column <= 3; ++column) {
            LocalRef<jstring> value(env, static_cast<jstring>(env->CallObjectMethod(
                                             meta.get(), g_methods.getResult, r, column)));
            if (CheckJavaException(env) || !value) {
                // A failure midway empties the whole array, entries from before this call
                // included, so that a partial list is not taken for a complete one.
                out->RemoveAll();
                return 0;
            }
            CText text;
            JavaStringToText(env, value.get(), &text);
            const char* bytes = text.IsEmpty() ? "" : text.GetString();
            if (column == 1) {
                record.SetCatalogFirstName(bytes, -1);
            } else if (column == 2) {
                record.SetTableName(bytes, -1);
            } else {
                record.SetTableType(bytes, -1);
            }
        }
        out->AddRecord(record);
    }
    return rows;
}

int32_t TJDBCDataSource::GetColumnCatalog(TTableCatalogRec* table, CColumnCatalogArray* out) {
    if (table == nullptr || out == nullptr) {
        return 0;
    }
    JNIEnv* env = ThreadEnv();
    if (env == nullptr || javaObject_ == nullptr) {
        return 0;
    }
    // Both names are measured with strlen and must therefore be terminated. They are passed to
    // Java in the order table, owner.
    LocalRef<jstring> tableName(
        env, NewJavaString(env, table->table, static_cast<uint32_t>(strlen(table->table))));
    LocalRef<jstring> owner(
        env, NewJavaString(env, table->owner, static_cast<uint32_t>(strlen(table->owner))));
    if (!tableName || !owner) {
        return 0;
    }
    LocalRef<jobject> meta(env, env->CallObjectMethod(javaObject_, g_methods.getColumns,
                                                      tableName.get(), owner.get()));
    if (CheckJavaException(env) || !meta) {
        return 0;
    }
    jint rows = env->CallIntMethod(meta.get(), g_methods.getRowCount);
    if (CheckJavaException(env)) {
        return 0;
    }
    for (jint r = 0; r < rows; ++r) {
        TColumnCatalogRec record;
        record.Init();
        record.SetCatalogFirstName(table->table, -1);
        // The position decides the meaning: name, type, precision, length, nullable, primary key.
        // All six arrive as text, so the Java side must keep this order.
        for (jint column = 0; column <= 5; ++column) {
            LocalRef<jstring> value(env, static_cast<jstring>(env->CallObjectMethod(
                                             meta.get(), g_methods.getResult, r, column)));
            if (CheckJavaException(env) || !value) {
                out->RemoveAll();
                return 0;
            }
            CText text;
            JavaStringToText(env, value.get(), &text);
            const char* bytes = text.IsEmpty() ? "" : text.GetString();
            switch (column) {
                case 0:
                    record.SetColumnName(bytes, -1);
                    break;
                case 1:
                    // "12" becomes kColumnVarChar. A text that is not a number gives 0 in atoi,
                    // which has no entry in the table and ends as kColumnObject.
                    record.typeCode = TypeCodeOfJavaSqlType(atoi(bytes));
                    break;
                case 2:
                    record.precision = atoi(bytes);
                    break;
                case 3:
                    record.length = atoi(bytes);
                    break;
                case 4:
                    // Only 1 counts as yes. JDBC also knows 2, for "unknown", and that is stored
                    // as not nullable.
                    record.nullable = atoi(bytes) == 1 ? 1 : 0;
                    break;
                default:
                    record.primaryKey = atoi(bytes) == 1 ? 1 : 0;
                    break;
            }
        }
        out->AddRecord(record);
    }
    return rows;
}

int32_t TJDBCDataSource::DescribeResultColumns(CColumnCatalogArray* out) {
    if (out == nullptr || result_ == nullptr) {
        return 0;
    }
    uint32_t columns = result_->GetColumns();
    // Works on the result already fetched and asks Java nothing. The names come from row 0, where
    // FetchIntoResult put them, so it has to run first; fields other than the name keep what Init
    // gave them.
    for (uint32_t c = 1; c <= columns; ++c) {
        TColumnCatalogRec record;
        record.Init();
        const char* bytes = nullptr;
        uint32_t length = 0;
        if (result_->GetElementDataAndLength(0, c, &bytes, &length) && bytes != nullptr) {
            record.SetColumnName(bytes, static_cast<int32_t>(length));
        }
        // Added even when no name was found, so that the position of a record always matches its
        // column number.
        out->AddRecord(record);
    }
    return static_cast<int32_t>(columns);
}
