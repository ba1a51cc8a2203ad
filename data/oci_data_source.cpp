#include "data/oci_data_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "data/literal_formats.h"
#include "data/oracle_client.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "model/action_kind.h"
#include "model/query_specification.h"

namespace {

constexpr const char kNumericCharacters[] = "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'";
constexpr const char kVersionQuery[] = "select banner from v$version";
constexpr const char kSerializable[] = "ALTER SESSION ISOLATION_LEVEL SERIALIZABLE";
constexpr const char kReadCommitted[] = "ALTER SESSION ISOLATION_LEVEL READ COMMITTED";

constexpr const char kDateLiteral[] = "TO_DATE('%Y-%m-%d','YYYY-MM-DD')";
constexpr const char kTimeLiteral[] = "TO_DATE('%H:%M:%S','HH24:MI:SS')";
constexpr const char kTimestampLiteral[] = "TO_DATE('%Y-%m-%d %H:%M:%S','YYYY-MM-DD HH24:MI:SS')";

// A literal this long, or holding a carriage return, is bound rather than parsed.
constexpr size_t kLongLiteral = 2000;
// Values longer than this cannot be bound as NUL-terminated strings.
constexpr size_t kLongestStringParameter = 65535;
constexpr uint32_t kLastDescribePosition = 10000;
// Codes that mean the connection to the server is gone.
constexpr int kConnectionLossCodes[] = {1012, 28, 3114, 3113, 1092, 600, 12571};

constexpr int16_t kFetchEnded = 100;

const OracleEntryPoints& Client() {
    return GetOracleEntryPoints();
}

bool IsLongType(int16_t type) {
    return type == kOracleTypeLong || type == kOracleTypeLongRaw ||
           type == kOracleTypeLongVarchar || type == kOracleTypeLongVarRaw;
}

bool IsConnectionLoss(int code) {
    const int number = code < 0 ? -code : code;
    return std::find(std::begin(kConnectionLossCodes), std::end(kConnectionLossCodes), number) !=
           std::end(kConnectionLossCodes);
}

// The end of the single-quoted literal that starts at `open` (the index of its closing quote, or
// the text's length when it is not closed); a doubled quote inside is one quote.
size_t LiteralEnd(const std::string& text, size_t open) {
    size_t i = open + 1;
    while (i < text.size()) {
        if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                i += 2;
                continue;
            }
            return i;
        }
        ++i;
    }
    return text.size();
}

// Carriage returns outside literals become line feeds; literals keep their bytes.
void CarriageReturnsToLineFeeds(std::string* text) {
    for (size_t i = 0; i < text->size(); ++i) {
        char& c = (*text)[i];
        if (c == '\'') {
            i = LiteralEnd(*text, i);
        } else if (c == '\r') {
            c = '\n';
        }
    }
}

std::string Unquoted(const std::string& content) {
    std::string value;
    value.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        value += content[i];
        if (content[i] == '\'' && i + 1 < content.size() && content[i + 1] == '\'') {
            ++i;
        }
    }
    return value;
}

uint32_t ReadUnsigned(const CText* text) {
    if (text == nullptr || text->IsEmpty()) {
        return 0;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text->GetString(), nullptr, 10);
    if (errno == ERANGE || value > std::numeric_limits<uint32_t>::max()) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

void PutCapacity(unsigned char* buffer, uint32_t capacity) {
    std::memcpy(buffer, &capacity, sizeof capacity);
}

}  // namespace

// ---- TOCIConnection ----

TOCIConnection::TOCIConnection(const CText& connectText) {
    if (!IsOracleClientLoaded() || connectText.IsEmpty()) {
        return;
    }
    const OracleEntryPoints& client = Client();
    host_ = OracleHostArea{};
    logonResult_ = client.olog(&logon_, host_.clientArea, connectText.GetString(), -1, nullptr, -1,
                               nullptr, -1, 0);
    if (logonResult_ == kOracleOk) {
        client.onbset(&logon_);
        client.opinit(0);
        loggedOn_ = 1;
        const size_t length = std::min<size_t>(connectText.GetCharCount(), kOCIConnectTextLimit);
        std::memcpy(connectText_, connectText.GetString(), length);
        connectText_[length] = 0;
    }
}

TOCIConnection::~TOCIConnection() {
    if (loggedOn_ != 0 && IsOracleClientLoaded()) {
        Client().onbclr(&logon_);
        Client().ologof(&logon_);
    }
}

void OCIDefine::FreeBuffers() {
    textBuffer.reset();
    textBufferSize = 0;
    longBuffer.reset();
    longBufferSize = 0;
}

// ---- Construction ----

TOCIDataSource::TOCIDataSource(TQueryThread* request, const CText* name, const CText* host)
    : TDataSource(request, name, host), dbmsName_("Oracle"), dbmsVersion_("07") {
    LoadOracleClient();
}

TOCIDataSource::~TOCIDataSource() {
    if (connected_ != 0 || cursorOpen_ != 0) {
        Logoff();
    }
    ClearColumns();
    ClearBoundParameters();
}

template <typename Call>
int TOCIDataSource::CallWithLogon(Call call) {
    return CallOracle(request_, LogonArea(), call);
}

template <typename Call>
int TOCIDataSource::CallWithoutLogon(Call call) {
    return CallOracle(request_, nullptr, call);
}

OracleLogonArea* TOCIDataSource::LogonArea() {
    return connection_ != nullptr ? connection_->GetLogonArea() : nullptr;
}

int16_t TOCIDataSource::ClientNotLoaded() {
    NoteError(kOCIClientNotLoaded);
    return kOCIClientNotLoaded;
}

// ---- Connection ----

void TOCIDataSource::BuildConnectString(CText* out) {
    out->Clear();
    if (!user_.IsEmpty()) {
        out->AppendText(user_);
    }
    out->AppendString("/");
    if (!password_.IsEmpty()) {
        out->AppendText(password_);
    }
    out->AppendString("@");
    if (!name_.IsEmpty()) {
        out->AppendText(name_);
    }
}

int16_t TOCIDataSource::Connect(bool) {
    connected_ = 0;
    if (!IsOracleClientLoaded()) {
        return kOCIClientNotLoaded;
    }
    CText connectText;
    BuildConnectString(&connectText);
    if (connectText.GetCharCount() > kOCIConnectTextLimit) {
        return kOCICannotConnect;
    }
    // A connection left from an earlier attempt logs off here.
    connection_.reset();
    connection_ = std::make_unique<TOCIConnection>(connectText);
    const int logon = connection_->GetLogonResult();
    if (logon == kOracleUnknownService) {
        connection_.reset();
        return kDataSourceCannotOpenDatabase;
    }
    if (logon == kOracleBadLogin) {
        connection_.reset();
        return kDataSourceBadLogin;
    }
    if (logon != kOracleOk) {
        // Any other refusal fails now, its message left for GetLastError, rather than at the
        // next call on a logon that does not exist.
        FetchOracleErrorText(logon);
        connection_.reset();
        return kOCICannotConnect;
    }
    connected_ = 1;
    if (Client().onbclr(LogonArea()) != 0) {
        return kOCICannotConnect;
    }
    if (OpenCursor() != 0) {
        ReportDataSourceErrors();
        return kOCICannotConnect;
    }
    ExecuteSQL(kNumericCharacters);
    ReadServerVersion();
    if (IsInTransaction()) {
        BeginTransactionMode();
    }
    if (stats_ != nullptr && !statsConnectionNoted_) {
        stats_->NoteConnectionOpened();
        statsConnectionNoted_ = true;
    }
    if (Client().onbset(LogonArea()) != 0) {
        return kOCICannotConnect;
    }
    return kDataSourceOk;
}

int16_t TOCIDataSource::OpenCursor() {
    cursor_ = OracleCursorArea{};
    OracleLogonArea* logon = LogonArea();
    const int answer = CallWithoutLogon(
        [&] { return Client().oopen(&cursor_, logon, nullptr, -1, -1, nullptr, -1); });
    if (IsOracleError(answer)) {
        FetchOracleErrorText(answer);
        return kDataSourceLocalFailure;
    }
    cursorOpen_ = 1;
    return kDataSourceOk;
}

int16_t TOCIDataSource::ReadServerVersion() {
    if (ParseStatement(kVersionQuery, -1) != 0) {
        return kDataSourceGeneralError;
    }
    std::memset(banner_, 0, sizeof banner_);
    int answer = CallWithLogon([&] {
        return Client().odefin(&cursor_, 1, reinterpret_cast<unsigned char*>(banner_),
                               sizeof banner_, kOracleTypeString, -1, nullptr, nullptr, -1, -1,
                               nullptr, nullptr);
    });
    if (IsOracleError(answer)) {
        FetchOracleErrorText(cursor_.returnCode);
        return kDataSourceGeneralError;
    }
    answer = CallWithLogon([&] { return Client().oexfet(&cursor_, 1, 0, 0); });
    if (answer != kOracleOk) {
        return kDataSourceGeneralError;
    }
    banner_[sizeof banner_ - 1] = 0;
    const char* blank = std::strchr(banner_, ' ');
    if (blank == nullptr) {
        return kDataSourceOk;
    }
    dbmsName_.AssignBytes(banner_, static_cast<uint32_t>(blank - banner_));
    std::string version;
    for (const char* c = blank; *c != 0; ++c) {
        if ((*c >= '0' && *c <= '9') || *c == '.') {
            version += *c;
        }
    }
    dbmsVersion_.AssignString(version.c_str());
    return kDataSourceOk;
}

int16_t TOCIDataSource::Logoff() {
    // The roll back below may meet the lost connection that made the caller close it.
    if ((connected_ == 0 && cursorOpen_ == 0) || loggingOff_) {
        return kDataSourceOk;
    }
    loggingOff_ = true;
    if (IsInTransaction()) {
        EndTransaction(false);
    }
    if (cursorOpen_ != 0 && IsOracleClientLoaded()) {
        const int answer = CallWithoutLogon([&] { return Client().oclose(&cursor_); });
        if (IsOracleError(answer)) {
            FetchOracleErrorText(answer);
            ReportDataSourceErrors();
        }
    }
    connection_.reset();
    if (stats_ != nullptr && statsConnectionNoted_) {
        stats_->NoteConnectionClosed();
        statsConnectionNoted_ = false;
    }
    connected_ = 0;
    cursorOpen_ = 0;
    valid_ = false;
    ClearColumns();
    loggingOff_ = false;
    return kDataSourceOk;
}

int16_t TOCIDataSource::Disconnect(uint32_t) {
    return Logoff();
}

bool TOCIDataSource::IsConnectionIdle() {
    return connected_ != 0;
}

bool TOCIDataSource::IsConnectionValid() {
    return TDataSource::IsConnectionValid() && connection_ != nullptr;
}

bool TOCIDataSource::IsConnected() {
    return connected_ != 0;
}

// ---- Statements ----

int16_t TOCIDataSource::Execute(CText* statement) {
    return ExecuteText(statement, false);
}

int16_t TOCIDataSource::ExecuteSQL(const char* text) {
    const CText statement(text);
    return ExecuteText(&statement, false);
}

int16_t TOCIDataSource::ExecuteCountQuery(CText* statement) {
    // The count reads one row; the window set for the statement that follows stays.
    const uint32_t start = startRow_;
    const uint32_t end = endRow_;
    ResetResults();
    startRow_ = 1;
    endRow_ = 1;
    totalRows_ = -1;
    int16_t result = ExecuteText(statement, false);
    if (result == 0) {
        countQueryOpen_ = true;
        result = ReadCountResult();
        countQueryOpen_ = false;
    }
    startRow_ = start;
    endRow_ = end;
    return result;
}

int16_t TOCIDataSource::ExecuteText(const CText* statement, bool describeOnly) {
    if (!IsOracleClientLoaded()) {
        return ClientNotLoaded();
    }
    if (statement == nullptr) {
        return kDataSourceGeneralError;
    }
    if (connected_ == 0 || cursorOpen_ == 0) {
        return kOCINotConnected;
    }
    statementText_.AssignText(*statement);
    if (statement->IsEmpty()) {
        return kDataSourceGeneralError;
    }
    std::string text(statement->GetString(), statement->GetCharCount());
    if (text.size() > kLongLiteral || text.find('\r') != std::string::npos) {
        BindLongLiterals(&text);
    }
    CarriageReturnsToLineFeeds(&text);
    if (ParseStatement(text.c_str(), static_cast<int32_t>(text.size())) != 0) {
        return kDataSourceGeneralError;
    }
    if (BindParameters() != 0) {
        return kDataSourceGeneralError;
    }
    ClearColumns();
    if (cursor_.statementType == kOracleStatementQuery && DefineColumns(describeOnly) != 0) {
        return kDataSourceGeneralError;
    }
    if (ExecuteCursor() != 0) {
        return kDataSourceGeneralError;
    }
    RecordRowsProcessed();
    ReadRequestConversions();
    return kDataSourceOk;
}

int16_t TOCIDataSource::ParseStatement(const char* text, int32_t length) {
    CallWithLogon([&] { return Client().oparse(&cursor_, text, length, 0, 2); });
    if (IsOracleError(cursor_.returnCode)) {
        FetchOracleErrorText(cursor_.returnCode);
        return kDataSourceGeneralError;
    }
    return kDataSourceOk;
}

void TOCIDataSource::BindLongLiterals(std::string* statement) {
    std::string& text = *statement;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\'') {
            ++i;
            continue;
        }
        const size_t close = LiteralEnd(text, i);
        const std::string content = text.substr(i + 1, close - i - 1);
        const size_t literalLength = std::min(close + 1, text.size()) - i;
        if (content.size() < kLongLiteral && content.find('\r') == std::string::npos) {
            i += literalLength;
            continue;
        }
        CText value(Unquoted(content).c_str());
        if (!AddBoundParameter(&value, kColumnVarChar, TBoundParameter::kInput, 0, 0, nullptr)) {
            i += literalLength;
            continue;
        }
        text.replace(i, literalLength, value.GetString(), value.GetCharCount());
        i += value.GetCharCount();
    }
}

int16_t TOCIDataSource::BindParameters() {
    const uint32_t count = boundParams_.GetCount();
    boundBuffers_.assign(count, std::string());
    for (uint32_t k = 1; k <= count; ++k) {
        TBoundParameter* parameter = boundParams_.ParameterAt(k - 1);
        if (parameter == nullptr) {
            return kDataSourceLocalFailure;
        }
        std::string placeholder = ":";
        if (!parameter->name.IsEmpty()) {
            placeholder += parameter->name.GetString();
        } else {
            placeholder += "v" + std::to_string(k);
        }
        const uint32_t code = parameter->typeCode;
        const std::string value =
            parameter->value.IsEmpty()
                ? std::string()
                : std::string(parameter->value.GetString(), parameter->value.GetCharCount());
        const bool stringType =
            code == kColumnRowId || code == kColumnDouble || code == kColumnDate ||
            code == kColumnDecimal || code == kColumnFloat || code == kColumnLong ||
            code == kColumnTimestamp || code == kColumnShort || code == kColumnText ||
            code == kColumnTime || code == kColumnVarChar;
        const bool binaryType =
            code == kColumnBinary || code == kColumnLongBinary || code == kColumnVarBinary;
        std::string& buffer = boundBuffers_[k - 1];
        int externalType = kOracleTypeString;
        int length = -1;
        if (stringType && value.size() <= kLongestStringParameter) {
            buffer = value;
            buffer.push_back('\0');
            length = static_cast<int>(buffer.size());
        } else {
            // The long types carry their length in front of their bytes.
            externalType = binaryType ? kOracleTypeLongVarRaw : kOracleTypeLongVarchar;
            const uint32_t prefix = static_cast<uint32_t>(value.size());
            buffer.assign(reinterpret_cast<const char*>(&prefix), sizeof prefix);
            buffer += value;
        }
        CallWithLogon([&] {
            return Client().obndrv(&cursor_, placeholder.c_str(),
                                   static_cast<int>(placeholder.size()),
                                   reinterpret_cast<unsigned char*>(buffer.data()), length,
                                   externalType, -1, nullptr, nullptr, -1, -1);
        });
        if (IsOracleError(cursor_.returnCode)) {
            FetchOracleErrorText(cursor_.returnCode);
            return kDataSourceLocalFailure;
        }
    }
    return kDataSourceOk;
}

void TOCIDataSource::ClearColumns() {
    if (defines_ != nullptr) {
        defines_->clear();
    }
    if (describes_ != nullptr) {
        describes_->clear();
    }
    selectColumnCount_ = 0;
}

int TOCIDataSource::DescribeColumn(int position, OCIDescribe* out) {
    out->nameLength = OCIDescribe::kNameSize;
    const int answer = CallWithLogon([&] {
        return Client().odescr(&cursor_, position, &out->dataSize, &out->dataType, out->name,
                               &out->nameLength, &out->displaySize, &out->precision, &out->scale,
                               &out->nullable);
    });
    out->nameLength = std::clamp<int32_t>(out->nameLength, 0, OCIDescribe::kNameSize);
    if (answer == kOracleDescribePastEnd || cursor_.returnCode == kOracleDescribePastEnd) {
        return kOracleDescribePastEnd;
    }
    if (answer != kOracleOk) {
        FetchOracleErrorText(cursor_.returnCode != 0 ? cursor_.returnCode : answer);
        return -1;
    }
    return kOracleOk;
}

int16_t TOCIDataSource::DefineColumns(bool describeOnly) {
    if (describes_ == nullptr) {
        describes_ = std::make_unique<std::vector<OCIDescribe>>();
    }
    if (defines_ == nullptr) {
        defines_ = std::make_unique<std::vector<std::unique_ptr<OCIDefine>>>();
    }
    for (uint32_t position = 1; position <= kLastDescribePosition; ++position) {
        OCIDescribe describe;
        const int answer = DescribeColumn(static_cast<int>(position), &describe);
        if (answer == kOracleDescribePastEnd) {
            break;
        }
        if (answer != kOracleOk) {
            return kDataSourceLocalFailure;
        }
        describes_->push_back(describe);
        defines_->push_back(std::make_unique<OCIDefine>());
    }
    selectColumnCount_ = static_cast<int32_t>(describes_->size());
    if (selectColumnCount_ == 0 || describeOnly) {
        return kDataSourceOk;
    }
    uint32_t longSize = kOCIDefaultLongBufferSize;
    TServerContext* server = request_ != nullptr ? request_->GetServerContext() : nullptr;
    if (server != nullptr) {
        const CText configured = server->GetSystemText("itemBufferSize");
        if (!configured.IsEmpty() && ReadUnsigned(&configured) != 0) {
            longSize = ReadUnsigned(&configured);
        }
    }
    for (int32_t i = 0; i < selectColumnCount_; ++i) {
        OCIDescribe& describe = (*describes_)[i];
        OCIDefine& define = *(*defines_)[i];
        unsigned char* buffer = nullptr;
        int length = 0;
        int externalType = kOracleTypeString;
        const int16_t type = describe.dataType;
        if (type == kOracleTypeDate) {
            describe.dataSize = 10;
            buffer = define.dateArea;
            length = 10;
            externalType = kOracleTypeDate;
        } else if (type == kOracleTypeRaw) {
            define.longBufferSize = 256;
            define.longBuffer = std::make_unique<unsigned char[]>(define.longBufferSize);
            buffer = define.longBuffer.get();
            length = 256;
            externalType = kOracleTypeRaw;
        } else if (IsLongType(type)) {
            if (longSize > std::numeric_limits<uint32_t>::max() - 4) {
                longSize = kOCIDefaultLongBufferSize;
            }
            define.longBufferSize = longSize + 4;
            define.longBuffer = std::make_unique<unsigned char[]>(define.longBufferSize);
            PutCapacity(define.longBuffer.get(), longSize);
            buffer = define.longBuffer.get();
            length = -1;
            externalType = type == kOracleTypeLong      ? kOracleTypeLongVarchar
                           : type == kOracleTypeLongRaw ? kOracleTypeLongVarRaw
                                                        : type;
        } else {
            if (type == kOracleTypeRowId) {
                describe.dataSize = 18;
            } else if (type == kOracleTypeVarchar2 && describe.dataSize == 0) {
                describe.dataSize = 2000;
            }
            const uint32_t dataSize =
                static_cast<uint32_t>(std::max<int32_t>(describe.dataSize, 0));
            define.textBufferSize = dataSize + 2;
            define.textBuffer = std::make_unique<unsigned char[]>(define.textBufferSize);
            buffer = define.textBuffer.get();
            length = static_cast<int>(dataSize + 1);
        }
        const int answer = CallWithLogon([&] {
            return Client().odefin(&cursor_, i + 1, buffer, length, externalType, -1,
                                   &define.indicator, nullptr, -1, -1, &define.returnLength,
                                   &define.returnCode);
        });
        if (IsOracleError(answer)) {
            FetchOracleErrorText(cursor_.returnCode != 0 ? cursor_.returnCode : answer);
            return kDataSourceGeneralError;
        }
    }
    return kDataSourceOk;
}

int16_t TOCIDataSource::CountSelectColumns() {
    for (uint32_t position = 1; position <= kLastDescribePosition; ++position) {
        OCIDescribe scratch;
        const int answer = DescribeColumn(static_cast<int>(position), &scratch);
        if (answer == kOracleDescribePastEnd) {
            return static_cast<int16_t>(std::min<uint32_t>(position - 1, INT16_MAX));
        }
        if (answer != kOracleOk) {
            return -1;
        }
    }
    return static_cast<int16_t>(std::min<uint32_t>(kLastDescribePosition, INT16_MAX));
}

int16_t TOCIDataSource::ExecuteCursor() {
    const int answer = CallWithLogon([&] { return Client().oexec(&cursor_); });
    if (IsOracleError(answer)) {
        FetchOracleErrorText(cursor_.returnCode != 0 ? cursor_.returnCode : answer);
        return kDataSourceGeneralError;
    }
    return kDataSourceOk;
}

void TOCIDataSource::RecordRowsProcessed() {
    if (request_ == nullptr) {
        return;
    }
    TQuerySpecification* action = request_->GetCurrentAction();
    if (action != nullptr && action->GetKind() == kKindSearch) {
        return;
    }
    request_->SetAffectedRows(static_cast<int32_t>(
        std::min<uint32_t>(cursor_.rowsProcessed, std::numeric_limits<int32_t>::max())));
}

void TOCIDataSource::ReadRequestConversions() {
    dbDecimalChar_ = 0;
    decimalChar_ = 0;
    timestampFormat_.Clear();
    if (request_ == nullptr) {
        return;
    }
    request_->GetTimestampFormat(&timestampFormat_);
    ReadDecimalChars(&dbDecimalChar_, &decimalChar_);
}

// ---- Fetching ----

void TOCIDataSource::SetMaxRows(CText* startRow, CText* maxRows) {
    const uint32_t start = ReadUnsigned(startRow);
    const uint32_t count = ReadUnsigned(maxRows);
    startRow_ = start;
    if (start > 1 && count != 0) {
        const uint64_t end = static_cast<uint64_t>(start) + count - 1;
        endRow_ = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
    } else {
        endRow_ = count;
    }
}

void TOCIDataSource::ResetResults() {
    columnCount_ = -1;
    currentColumn_ = 0;
    fetchWarnings_ = 0;
    TDataSource::ResetResults();
}

bool TOCIDataSource::IsEndOfData() {
    return columnCount_ == -1 || currentColumn_ >= columnCount_;
}

int16_t TOCIDataSource::FetchNextRow() {
    // A statement that is not a query has no rows to ask the client for.
    if (cursor_.statementType != kOracleStatementQuery ||
        (endRow_ != 0 && cursor_.rowsProcessed >= endRow_)) {
        return kFetchEnded;
    }
    // The client writes each long value's length over the capacity word: give it back.
    if (defines_ != nullptr) {
        for (int32_t i = 0; i < selectColumnCount_ && i < static_cast<int32_t>(defines_->size());
             ++i) {
            OCIDefine& define = *(*defines_)[i];
            if (IsLongType((*describes_)[i].dataType) && define.longBuffer != nullptr) {
                PutCapacity(define.longBuffer.get(), define.longBufferSize - 4);
            }
        }
    }
    CallWithLogon([&] { return Client().ofetch(&cursor_); });
    if (cursor_.returnCode == kOracleNoData) {
        return kFetchEnded;
    }
    if (IsOracleError(cursor_.returnCode)) {
        FetchOracleErrorText(cursor_.returnCode);
        return kDataSourceLocalFailure;
    }
    if (columnCount_ == -1) {
        columnCount_ = CountSelectColumns();
        if (columnCount_ == -1) {
            return kDataSourceGeneralError;
        }
    }
    return kDataSourceOk;
}

int16_t TOCIDataSource::SkipRows(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t result = FetchNextRow();
        if (result != 0) {
            return result;
        }
    }
    return kDataSourceOk;
}

int16_t TOCIDataSource::FetchResults() {
    if (!IsOracleClientLoaded()) {
        return ClientNotLoaded();
    }
    int16_t result = kDataSourceOk;
    if (startRow_ > 1) {
        result = SkipRows(startRow_ - 1);
        startRow_ = 0;
    }
    if (result == 0) {
        result = FetchNextRow();
        if (result == 0) {
            result = TDataSource::FetchResults();
        } else {
            result = result == kFetchEnded ? kDataSourceNoData : kDataSourceGeneralError;
        }
    } else {
        result = result == kFetchEnded ? kDataSourceNoData : kDataSourceGeneralError;
    }
    if (result == kDataSourceGeneralError) {
        ReportDataSourceErrors();
    }
    currentColumn_ = 0;
    return result;
}

int16_t TOCIDataSource::FetchRow(char* buffer, uint32_t size, int32_t* length) {
    if (columnCount_ == -1 || currentColumn_ < 0 || currentColumn_ >= selectColumnCount_ ||
        buffer == nullptr || size == 0 || length == nullptr) {
        return kDataSourceGeneralError;
    }
    ++currentColumn_;
    int32_t fetched = 0;
    if (GetColumnValue(currentColumn_, buffer, size, &fetched) != 0) {
        return kDataSourceGeneralError;
    }
    const OCIDefine& define = *(*defines_)[currentColumn_ - 1];
    const int16_t type = (*describes_)[currentColumn_ - 1].dataType;
    const bool isNull = define.indicator < 0;
    if (type == kOracleTypeNumber || type == kOracleTypeFloat) {
        if (isNull) {
            fetched = 0;
        } else {
            ++fetched;
            if (dbDecimalChar_ != 0 && decimalChar_ != 0) {
                std::replace(buffer, buffer + std::min<uint32_t>(fetched, size), dbDecimalChar_,
                             decimalChar_);
            }
        }
    } else if (type == kOracleTypeDate) {
        fetched =
            isNull ? 0 : static_cast<int32_t>(FormatOracleDate(buffer, size, timestampFormat_));
    } else {
        ++fetched;
    }
    *length = fetched < 0 ? 0 : fetched;
    return kDataSourceOk;
}

int32_t TOCIDataSource::DeliverLongValue(const unsigned char* bytes, uint32_t length, char* buffer,
                                         uint32_t size, uint32_t room) {
    if (wholeValues_) {
        wholeValue_.assign(reinterpret_cast<const char*>(bytes), length);
        wholeValueHeld_ = true;
        const uint32_t shown = std::min(length, size - 1);
        std::memcpy(buffer, bytes, shown);
        buffer[shown] = 0;
        return static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX - 1));
    }
    const uint32_t kept = std::min(length, room);
    std::memcpy(buffer, bytes, kept);
    buffer[std::min(kept, size - 1)] = 0;
    std::string column;
    if (describes_ != nullptr && currentColumn_ >= 1 &&
        currentColumn_ <= static_cast<int16_t>(describes_->size())) {
        const OCIDescribe& describe = (*describes_)[currentColumn_ - 1];
        column.assign(describe.name, static_cast<size_t>(describe.nameLength));
    }
    AddFetchWarning("The value of column " + column + " (" + std::to_string(length) +
                    " bytes) was cut to " + std::to_string(kept) + " bytes");
    return static_cast<int32_t>(kept);
}

int16_t TOCIDataSource::GetColumnValue(int column, char* buffer, uint32_t size, int32_t* length) {
    if (column < 1 || column > selectColumnCount_) {
        return kDataSourceLocalFailure;
    }
    OCIDefine& define = *(*defines_)[column - 1];
    const int16_t type = (*describes_)[column - 1].dataType;
    *length = define.returnLength;
    if (define.indicator < 0) {
        buffer[0] = 0;
        *length = -1;
        return kDataSourceOk;
    }
    if (define.textBuffer == nullptr && define.longBuffer == nullptr && type != kOracleTypeDate) {
        // Described only: nothing was defined.
        buffer[0] = 0;
        *length = 0;
        return kDataSourceOk;
    }
    if (IsLongType(type)) {
        unsigned char* bytes = define.longBuffer.get();
        uint32_t count = 0;
        std::memcpy(&count, bytes, sizeof count);
        count = std::min(count, define.longBufferSize - 4);
        if (count < size) {
            std::memcpy(buffer, bytes + 4, count);
            buffer[count] = 0;
            *length = static_cast<int32_t>(count);
        } else {
            *length = DeliverLongValue(bytes + 4, count, buffer, size, size > 4 ? size - 4 : 0);
        }
        std::memset(bytes + 4, 0, count);
    } else if (type == kOracleTypeDate) {
        const unsigned char* date = define.dateArea;
        const unsigned char plain[7] = {
            static_cast<unsigned char>(date[0] - 100), static_cast<unsigned char>(date[1] - 100),
            static_cast<unsigned char>(date[2] - 1),   date[3],
            static_cast<unsigned char>(date[4] - 1),   static_cast<unsigned char>(date[5] - 1),
            static_cast<unsigned char>(date[6] - 1)};
        std::memcpy(buffer, plain, std::min<uint32_t>(sizeof plain, size));
    } else if (type == kOracleTypeRaw) {
        const uint32_t count =
            std::min<uint32_t>({define.returnLength, size, define.longBufferSize});
        std::memcpy(buffer, define.longBuffer.get(), count);
        std::memset(define.longBuffer.get(), 0, count);
        *length = static_cast<int32_t>(count);
    } else {
        const char* text = reinterpret_cast<const char*>(define.textBuffer.get());
        const uint32_t count = static_cast<uint32_t>(strnlen(text, define.textBufferSize));
        if (count < size) {
            std::memcpy(buffer, text, count);
            buffer[count] = 0;
            *length = static_cast<int32_t>(count);
        } else {
            *length = DeliverLongValue(reinterpret_cast<const unsigned char*>(text), count, buffer,
                                       size, size - 1);
        }
    }
    return kDataSourceOk;
}

uint32_t TOCIDataSource::FormatOracleDate(char* buffer, uint32_t size, const CText& format) {
    unsigned char plain[7] = {};
    std::memcpy(plain, buffer, std::min<uint32_t>(sizeof plain, size));
    const int year = plain[0] * 100 + plain[1];
    char text[64];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d.0", year, plain[2] + 1, plain[3], plain[4],
                  plain[5], plain[6]);
    // An empty format is the studio's default, "%Y/%m/%d %H:%M:%S".
    return FormatThroughText(text, FormatTimestampText, buffer, size, format);
}

int16_t TOCIDataSource::ReadCountResult() {
    // Only a count statement's row is read here: the first row of a result is not a count.
    if (totalRows_ >= 0 || !countQueryOpen_) {
        return kDataSourceOk;
    }
    const int16_t result = FetchNextRow();
    if (result == 0) {
        char count[256] = {};
        int32_t length = 0;
        if (FetchRow(count, sizeof count, &length) == 0 && length > 0) {
            totalRows_ = static_cast<int32_t>(std::min<unsigned long>(
                std::strtoul(count, nullptr, 10), std::numeric_limits<int32_t>::max()));
        } else {
            totalRows_ = -1;
        }
        currentColumn_ = 0;
    }
    SetCountPending(totalRows_ >= 0);
    return result;
}

// ---- Transactions ----

int16_t TOCIDataSource::Commit() {
    if (!IsOracleClientLoaded()) {
        return ClientNotLoaded();
    }
    if (connection_ == nullptr) {
        return kOCINotConnected;
    }
    const int answer = CallWithLogon([&] { return Client().ocom(LogonArea()); });
    if (IsOracleError(answer)) {
        FetchOracleErrorText(answer);
        return kDataSourceGeneralError;
    }
    return kDataSourceOk;
}

int16_t TOCIDataSource::Rollback() {
    if (!IsOracleClientLoaded()) {
        return ClientNotLoaded();
    }
    if (connection_ == nullptr) {
        return kOCINotConnected;
    }
    const int answer = CallWithLogon([&] { return Client().orol(LogonArea()); });
    if (IsOracleError(answer)) {
        FetchOracleErrorText(answer);
        return kDataSourceGeneralError;
    }
    return kDataSourceOk;
}

void TOCIDataSource::BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) {
    transaction_.Begin(rollbackOnError != 0, isolation);
}

bool TOCIDataSource::EndTransactionMode() {
    ExecuteSQL(kReadCommitted);
    return true;
}

void TOCIDataSource::BeginTransactionMode() {
    if (transaction_.GetIsolationLevel() == TTransaction::kIsolationExclusive) {
        ExecuteSQL(kSerializable);
    }
}

// ---- Literals and parameters ----

bool TOCIDataSource::AddBoundParameter(CText* value, uint32_t typeCode, uint32_t direction,
                                       uint32_t columnSize, uint32_t decimalDigits, CText* name) {
    if (!GetBindParametersSwitch()) {
        return false;
    }
    if (!TDataSource::AddBoundParameter(value, typeCode, direction, columnSize, decimalDigits,
                                        name)) {
        return false;
    }
    CText placeholder(":");
    if (name != nullptr && !name->IsEmpty()) {
        placeholder.AppendText(*name);
    } else {
        placeholder.AppendString("v");
        placeholder.AppendUnsigned(boundParams_.GetCount());
    }
    value->AssignText(placeholder);
    return true;
}

void TOCIDataSource::GetNullLiteral(CText* out) {
    if (out != nullptr) {
        out->AppendString("NULL");
    }
}

void TOCIDataSource::FormatDateLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kDateLiteral);
}

void TOCIDataSource::FormatTimeLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kTimeLiteral);
}

void TOCIDataSource::FormatTimestampLiteral(CText* value, CText* inputFormat) {
    FormatEscapeLiteral(value, inputFormat, kTimestampLiteral);
}

// ---- Identity ----

void TOCIDataSource::GetKindName(CText* out) {
    if (out != nullptr) {
        out->AssignString("Oracle");
    }
}

uint32_t TOCIDataSource::GetKindCode() {
    return kDataSourceKindOracle;
}

void TOCIDataSource::GetDisplayName(CText* out) {
    if (out == nullptr) {
        return;
    }
    out->AssignText(dbmsName_);
    out->AppendString("/");
    out->AppendText(dbmsVersion_);
}

// ---- Errors ----

void TOCIDataSource::FetchOracleErrorText(int code) {
    errorCode_ = code;
    errorTextLength_ = 0;
    errorText_[0] = 0;
    if (!IsOracleClientLoaded()) {
        return;
    }
    OracleLogonArea scratch{};
    OracleLogonArea* logon = LogonArea() != nullptr ? LogonArea() : &scratch;
    const int written = Client().oerhms(logon, code, errorText_, sizeof errorText_);
    errorTextLength_ = std::clamp<int32_t>(written, 0, sizeof errorText_ - 1);
    errorText_[errorTextLength_] = 0;
}

void TOCIDataSource::AddFetchWarning(const std::string& text) {
    LeaveFetchWarning(kFetchWarningValueCut, "01004", text, &fetchWarnings_, &keptWarnings_);
}

int16_t TOCIDataSource::GetLastError(TErrorRecord* out) {
    if (out == nullptr) {
        return kDataSourceGeneralError;
    }
    if (!keptWarnings_.empty()) {
        *out = keptWarnings_.front();
        keptWarnings_.pop_front();
        return kDataSourceOk;
    }
    if (errorTextLength_ < 1) {
        return kDataSourceGeneralError;
    }
    out->errorClass = kErrorClassDBMS;
    out->number1 = errorCode_;
    out->number2 = 0;
    const std::string message(errorText_, static_cast<size_t>(errorTextLength_));
    errorTextLength_ = 0;
    errorText_[0] = 0;
    if (IsConnectionLoss(errorCode_)) {
        if (request_ != nullptr) {
            GetServerErrorInfo(kOCIConnectionLost, out);
        } else {
            SetErrorText(out->message1, message.c_str());
            SetErrorText(out->message2, "");
        }
        if (!loggingOff_) {
            CloseConnection(1);
        }
        return kDataSourceOk;
    }
    SetErrorText(out->message1, message.c_str());
    SetErrorText(out->message2, "");
    return kDataSourceOk;
}
