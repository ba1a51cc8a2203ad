#pragma once
// TJavaDataSource: the data source of the Java action. It sends one request (run a bean or a
// class with text arguments) to a separate Java server over TCP and hands the table of texts the
// server answers with out as result rows, one value at a time.
//
// The wire: 32-bit little-endian integers; a text is its length and its bytes. Request: magic
// 258, a request flag, magic 258, message kind 2, target kind (10 bean, 11 class), the path, the
// argument count (one byte) and the arguments. Reply: magic 258, an acknowledgement byte (100
// accepts), then either the error message or the row and column counts and the values row by
// row.
//
// Everything the peer sends is bounded before use: a negative count or length closes the
// connection as a receive failure, a message or value longer than its buffer is cut and the rest
// read and dropped, so the stream stays in step. Connect, sends and receives wait at most the
// socket's wait limit (Socket::WaitLimit), so a silent server ends in a recorded failure.
//
// Used by one request at a time, like every data source.

#include <cstdint>

#include "data/data_source.h"
#include "foundation/socket.h"

class TJavaQueryGenerator;

constexpr uint32_t kDataSourceKindJava = MakeTypeCode("java");

// Failure codes kept until GetLastError hands them out.
constexpr int32_t kJavaErrorConnect = -1;
constexpr int32_t kJavaErrorSend = -2;
constexpr int32_t kJavaErrorReceive = -3;
constexpr int32_t kJavaErrorRefused = -4;
constexpr int32_t kJavaErrorMagic = -5;

// The protocol's constants.
constexpr uint32_t kJavaMagic = 258;
constexpr uint8_t kJavaMessageAction = 2;
constexpr uint8_t kJavaTargetBean = 10;
constexpr uint8_t kJavaTargetClass = 11;
constexpr uint8_t kJavaAck = 100;
// The largest integer (and so text length) the sender puts on the wire.
constexpr uint32_t kJavaLargestSent = 65535;
// The argument count travels in one byte.
constexpr uint32_t kJavaMostArguments = 255;
// Room of a refusal message, its terminator included.
constexpr uint32_t kJavaMessageRoom = 512;

class TJavaDataSource : public TDataSource, public SocClient {
public:
    TJavaDataSource(TQueryThread* request, const CText* name, const CText* host);
    ~TJavaDataSource() override;

    // Runs the generator's request through ExecuteStatement: the connection is made and the
    // reply's head read. Failures reach the request through GetLastError.
    int16_t ExecuteFor(TJavaQueryGenerator* generator);

    // The generator handed to ExecuteFor; the statement text is not used. 0 when the server
    // accepted the request and announced its table, else -101.
    int16_t Execute(CText* statement) override;
    int16_t PollExecution() override { return pollStatus_; }
    // The next value of the current row; *length counts the terminator.
    int16_t FetchRow(char* buffer, uint32_t size, int32_t* length) override;
    bool IsEndOfData() override { return columnIndex_ >= columnCount_; }
    // -104, and the connection closed, once every announced row was handed out.
    int16_t FetchResults() override;
    void GetKindName(CText* out) override;
    uint32_t GetKindCode() override { return kDataSourceKindJava; }
    // The record of the last failure, which is then forgotten; -101 when there is none.
    int16_t GetLastError(TErrorRecord* out) override;
    bool IsConnected() override { return connected_; }

    int32_t GetErrorCode() const { return errorCode_; }
    const CText& GetErrorText() const { return errorText_; }
    int32_t GetRowCount() const { return rowCount_; }
    int32_t GetColumnCount() const { return columnCount_; }

private:
    int16_t Run(TJavaQueryGenerator* generator);
    bool ConnectTo(const CText& host, const CText& port);
    void RecordFailure(int32_t code, const char* text);
    void CloseConnection();
    bool SendInteger(uint32_t value);
    bool SendByte(uint8_t value);
    bool SendString(const char* text, uint32_t length);
    // Exactly count bytes; false when the peer closed first or the wait ran out.
    bool ReceiveAll(void* destination, uint32_t count);
    bool ReceiveInteger(int32_t* value);
    // Receives count bytes, keeping the first `room` of them in the destination.
    bool ReceiveCut(char* destination, uint32_t room, uint32_t count);

    int16_t pollStatus_ = 0;
    int32_t errorCode_ = 0;
    CText errorText_;
    int32_t rowsFetched_ = 0;
    int32_t rowCount_ = 0;
    int32_t columnIndex_ = 0;
    int32_t columnCount_ = 0;
    bool connected_ = false;
    TJavaQueryGenerator* pending_ = nullptr;
};
