/*
 * Carries one Java action over a TCP connection of its own. ExecuteFor parks the generator in
 * pending_ and goes through ExecuteStatement; Execute hands it to Run, which connects, sends the
 * request and reads the reply as far as the row and column counts. The values stay unread in the
 * socket until the caller pulls them: FetchResults opens a row, FetchRow takes its values one by
 * one. rowsFetched_ and columnIndex_ are the only record of the place in the stream, so the calls
 * must keep that order. A failure waits in errorCode_ and errorText_ until GetLastError collects
 * it.
 */
#include "data/java_data_source.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>

#include "data/java_query_generator.h"
#include "engine/query_thread.h"

namespace {

constexpr char kRecordConnect[] = "Could not connect to Java server.";
constexpr char kRecordCommunication[] = "Error communicating with Java server.";
constexpr char kRecordServer[] = "A Java server error has occurred.";
constexpr char kRecordUnknown[] = "Unidentified return code from Java server.";

}  // namespace

TJavaDataSource::TJavaDataSource(TQueryThread* request, const CText* name, const CText* host)
    : TDataSource(request, name, host) {}

TJavaDataSource::~TJavaDataSource() {
    CloseConnection();
}

void TJavaDataSource::GetKindName(CText* out) {
    out->AssignString("JAS");
}

int16_t TJavaDataSource::ExecuteFor(TJavaQueryGenerator* generator) {
    // ExecuteStatement takes only a statement text, so the generator travels in this member. It is
    // cleared afterwards so that a later Execute cannot reach a generator that may be gone; Run
    // answers a null one with the general error.
    pending_ = generator;
    const int16_t result = ExecuteStatement(nullptr);
    pending_ = nullptr;
    return result;
}

int16_t TJavaDataSource::Execute(CText*) {
    return Run(pending_);
}

void TJavaDataSource::CloseConnection() {
    // When Close fails and the socket is still open, connected_ stays true and a later call tries
    // again. The second test catches a socket that was already closed, for example because the
    // peer ended the connection.
    if (connected_ && Close() == 0) {
        connected_ = false;
    }
    if (!IsOpen()) {
        connected_ = false;
    }
}

void TJavaDataSource::RecordFailure(int32_t code, const char* text) {
    errorCode_ = code;
    errorText_.AssignString(text != nullptr ? text : "");
    // After a failed send or receive the place within the current item is unknown, so the stream
    // cannot be taken up again and the connection has to go.
    CloseConnection();
}

bool TJavaDataSource::ConnectTo(const CText& host, const CText& port) {
    // Starting from a closed socket lets one data source serve several requests in turn.
    // errorText_ is not touched on failure, because GetLastError has a fixed text for
    // kJavaErrorConnect.
    CloseConnection();
    char address[64] = {};
    if (host.IsEmpty() ||
        ResolveHostAddresses(host.GetString(), address, sizeof(address), false) == nullptr) {
        errorCode_ = kJavaErrorConnect;
        return false;
    }
    // The socket's wait limit bounds the connect too: an address that never answers must not
    // hold the request for ever.
    if (Open(AF_INET, address, TextOrEmpty(port), Socket::WaitLimit()) != 0) {
        errorCode_ = kJavaErrorConnect;
        return false;
    }
    connected_ = true;
    return true;
}

bool TJavaDataSource::SendInteger(uint32_t value) {
    // Refused before any byte leaves, so the stream is not cut in the middle of a number.
    // Otherwise the lowest byte goes first whatever the machine's own order: 258 is sent as 2, 1,
    // 0, 0.
    if (value > kJavaLargestSent) {
        return false;
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SendAll(bytes, sizeof(bytes)) == 0;
}

bool TJavaDataSource::SendByte(uint8_t value) {
    return SendAll(&value, 1) == 0;
}

bool TJavaDataSource::SendString(const char* text, uint32_t length) {
    if (text == nullptr || !SendInteger(length)) {
        return false;
    }
    // An empty text consists of its four length bytes alone.
    return length == 0 || SendAll(text, length) == 0;
}

bool TJavaDataSource::ReceiveAll(void* destination, uint32_t count) {
    // ReceiveExactly answers 0 also when the peer closed first; the closed socket tells.
    return IsOpen() && ReceiveExactly(destination, count) == 0 && IsOpen();
}

bool TJavaDataSource::ReceiveInteger(int32_t* value) {
    uint8_t bytes[4] = {};
    if (!ReceiveAll(bytes, sizeof(bytes))) {
        return false;
    }
    *value = static_cast<int32_t>(
        static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
        (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}

bool TJavaDataSource::ReceiveCut(char* destination, uint32_t room, uint32_t count) {
    // With room for 511 bytes and 600 announced, 511 are kept and the loop below drops the other
    // 89. No terminator is written here; that is left to the caller.
    const uint32_t kept = std::min(room, count);
    if (kept > 0 && !ReceiveAll(destination, kept)) {
        return false;
    }
    // What does not fit is read and dropped, so the next item starts where the peer put it.
    std::array<char, 4096> scratch;
    for (uint32_t left = count - kept; left > 0;) {
        const uint32_t step = std::min<uint32_t>(left, scratch.size());
        if (!ReceiveAll(scratch.data(), step)) {
            return false;
        }
        left -= step;
    }
    return true;
}

int16_t TJavaDataSource::Run(TJavaQueryGenerator* generator) {
    // Zeroed before anything can fail, so that after a failed request FetchResults finds 0 of 0
    // rows and hands nothing out.
    rowsFetched_ = 0;
    rowCount_ = 0;
    columnIndex_ = 0;
    columnCount_ = 0;
    if (generator == nullptr) {
        return kDataSourceGeneralError;
    }
    if (!ConnectTo(generator->GetServerHost(), generator->GetServerPort())) {
        return kDataSourceGeneralError;
    }
    const CText& path = generator->GetTargetPath();
    if (!SendInteger(kJavaMagic) || !SendByte(path.IsEmpty() ? 0 : 1)) {
        RecordFailure(kJavaErrorSend, "Unable to send message number.");
        return kDataSourceGeneralError;
    }
    if (path.IsEmpty()) {
        return kDataSourceGeneralError;
    }
    if (!SendInteger(kJavaMagic) || !SendByte(kJavaMessageAction) ||
        !SendByte(generator->IsBean() ? kJavaTargetBean : kJavaTargetClass) ||
        !SendString(path.GetString(), path.GetCharCount())) {
        RecordFailure(kJavaErrorSend, "Unable to send Java action request.");
        return kDataSourceGeneralError;
    }
    const JArgumentArray& arguments = generator->GetArguments();
    // The count travels in one byte: more arguments than it can say would leave the server
    // reading arguments as the next message.
    if (arguments.GetCount() > kJavaMostArguments ||
        !SendByte(static_cast<uint8_t>(arguments.GetCount()))) {
        RecordFailure(kJavaErrorSend, "Unable to send argument number.");
        return kDataSourceGeneralError;
    }
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) {
        const CText& argument = arguments.GetArgumentText(i);
        if (!SendString(TextOrEmpty(argument), argument.GetCharCount())) {
            RecordFailure(kJavaErrorSend, "Unable to send argument.");
            return kDataSourceGeneralError;
        }
    }

    if (!connected_) {
        return kDataSourceGeneralError;
    }
    int32_t magic = 0;
    if (!ReceiveInteger(&magic)) {
        RecordFailure(kJavaErrorReceive, "Unable to receive magic number.");
        return kDataSourceGeneralError;
    }
    // Checked before the rest is interpreted: a peer speaking another protocol would have its
    // bytes taken for counts and lengths.
    if (magic != static_cast<int32_t>(kJavaMagic)) {
        RecordFailure(kJavaErrorMagic, nullptr);
        return kDataSourceGeneralError;
    }
    uint8_t ack = 0;
    if (!ReceiveAll(&ack, 1)) {
        RecordFailure(kJavaErrorReceive, "Unable to receive ACK/NACK.");
        return kDataSourceGeneralError;
    }
    if (ack != kJavaAck) {
        int32_t length = 0;
        if (!ReceiveInteger(&length) || length < 0) {
            RecordFailure(kJavaErrorReceive, "Unable to receive length of error message.");
            return kDataSourceGeneralError;
        }
        // Zero-filled and received with one byte less than its room, so the text is terminated
        // however long the peer's message was.
        std::array<char, kJavaMessageRoom> message{};
        if (!ReceiveCut(message.data(), kJavaMessageRoom - 1, static_cast<uint32_t>(length))) {
            RecordFailure(kJavaErrorReceive, "Unable to receive error message.");
            return kDataSourceGeneralError;
        }
        // The refusal leaves the connection open: the next FetchResults finds no rows.
        errorCode_ = kJavaErrorRefused;
        errorText_.AssignString(message.data());
        return kDataSourceGeneralError;
    }
    if (!ReceiveInteger(&rowCount_) || rowCount_ < 0) {
        rowCount_ = 0;
        RecordFailure(kJavaErrorReceive, "Unable to receive number of rows.");
        return kDataSourceGeneralError;
    }
    if (!ReceiveInteger(&columnCount_) || columnCount_ < 0 ||
        static_cast<uint32_t>(columnCount_) > kJavaLargestSent) {
        // Both counts go back to 0 together, so a half-read table head does not look like a
        // result.
        rowCount_ = 0;
        columnCount_ = 0;
        RecordFailure(kJavaErrorReceive, "Unable to receive number of column.");
        return kDataSourceGeneralError;
    }
    return kDataSourceOk;
}

int16_t TJavaDataSource::FetchResults() {
    // The values lie back to back in the stream, so a row must be read to its last column before
    // the next one is opened; otherwise its leftover values would be taken for the next row. With
    // two rows announced, the third call closes the connection.
    if (rowsFetched_ >= rowCount_) {
        CloseConnection();
        return kDataSourceNoData;
    }
    columnIndex_ = 0;
    ++rowsFetched_;
    return TDataSource::FetchResults();
}

int16_t TJavaDataSource::FetchRow(char* buffer, uint32_t size, int32_t* length) {
    if (buffer == nullptr || length == nullptr || size == 0 || !connected_) {
        return kDataSourceGeneralError;
    }
    if (columnIndex_ >= columnCount_) {
        return kDataSourceNoData;
    }
    int32_t announced = 0;
    if (!ReceiveInteger(&announced) || announced < 0) {
        RecordFailure(kJavaErrorReceive, "Unable to receive length of column data.");
        return kDataSourceGeneralError;
    }
    // The terminator needs the last byte of the buffer.
    const uint32_t kept = std::min(static_cast<uint32_t>(announced), size - 1);
    // For a buffer of 8 bytes and a value of 10, kept is 7: seven bytes are stored, three are
    // dropped, the terminator goes to index 7 and *length becomes 8.
    if (!ReceiveCut(buffer, kept, static_cast<uint32_t>(announced))) {
        RecordFailure(kJavaErrorReceive, "Unable to receive column value.");
        return kDataSourceGeneralError;
    }
    buffer[kept] = '\0';
    *length = static_cast<int32_t>(kept) + 1;
    // Advanced only after the whole value was read, so IsEndOfData turns true exactly after the
    // last column.
    ++columnIndex_;
    return kDataSourceOk;
}

int16_t TJavaDataSource::GetLastError(TErrorRecord* out) {
    if (errorCode_ == 0 || out == nullptr) {
        return kDataSourceGeneralError;
    }
    out->errorClass = 1;
    out->number1 = 0;
    out->number2 = 0;
    switch (errorCode_) {
        case kJavaErrorConnect:
            SetErrorText(out->message1, kRecordConnect);
            SetErrorText(out->message2, "");
            break;
        case kJavaErrorSend:
        case kJavaErrorReceive:
            SetErrorText(out->message1, kRecordCommunication);
            SetErrorText(out->message2, errorText_);
            break;
        case kJavaErrorRefused:
            SetErrorText(out->message1, kRecordServer);
            SetErrorText(out->message2, errorText_);
            break;
        case kJavaErrorMagic:
            SetErrorText(out->message1, kRecordCommunication);
            SetErrorText(out->message2, "Invalid magic number.");
            break;
        default:
            out->errorClass = 0;
            out->number1 = errorCode_;
            SetErrorText(out->message1, kRecordUnknown);
            SetErrorText(out->message2, "");
            break;
    }
    // Forgetting the code hands each failure out once. A null out returns earlier and leaves the
    // failure in place.
    errorCode_ = 0;
    return kDataSourceOk;
}
