#pragma once
// TEmailDataSource: the data source of the Mail action. Execute delivers the message of a mail
// generator in one SMTP dialogue (greeting, HELO, MAIL, RCPT per recipient, DATA, QUIT) and
// keeps the dialogue's log, which the fetch then hands out as rows of one column: the server's
// reply lines (with "&", "<", ">" and '"' written as entities) and the commands it sent.
//
// Every wait is bounded: the connect and each reply wait at most the reply wait (seconds), so a
// server that never speaks ends the dialogue with an error. A multi-line reply ("250-...") is
// read to its last line, so the dialogue stays in step. A message that no recipient accepted is
// an error, not a delivery.
//
// Used by one request at a time, like every data source.

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "foundation/socket.h"

class TEmailQueryGenerator;

constexpr uint32_t kDataSourceKindMail = MakeTypeCode("EMAL");

constexpr int32_t kMailConnectFailed = -321;
constexpr int32_t kMailSendFailed = -327;

class TEmailDataSource : public TDataSource, public SocClient {
public:
    TEmailDataSource(TQueryThread* request, const CText* name, const CText* host);
    ~TEmailDataSource() override;

    // Runs the generator's dialogue through ExecuteStatement.
    int16_t ExecuteFor(TEmailQueryGenerator* generator);
    // The dialogue of the generator handed to ExecuteFor: 0 when the message was accepted,
    // -101 on every failure (reported on the request).
    int16_t Execute(CText* statement) override;
    int16_t PollExecution() override { return 0; }
    int16_t FetchResults() override;
    int16_t FetchRow(char* buffer, uint32_t size, int32_t* length) override;
    bool IsEndOfData() override;
    void GetKindName(CText* out) override;
    uint32_t GetKindCode() override { return kDataSourceKindMail; }
    bool IsConnected() override { return connected_; }

    const std::vector<std::string>& GetReplyLog() const { return replyLog_; }

    // The longest wait for the connect and for each reply line, in seconds (process-wide).
    static void SetReplyWait(uint32_t seconds);
    static uint32_t GetReplyWait();

private:
    int16_t Run(TEmailQueryGenerator* generator);
    bool OpenTo(const std::string& server, const std::string& port);
    void CloseConnection();
    bool Send(const std::string& command);
    bool ReadLine(std::string* line);
    bool ReadReply(int32_t expected);
    std::string GreetingName();
    void Report(int32_t number, const std::string& extra);

    TEmailQueryGenerator* pending_ = nullptr;
    bool connected_ = false;
    int32_t rowsFetched_ = 0;
    int32_t valuesFetched_ = 0;
    std::vector<std::string> replyLog_;
    bool cursor_ = false;
    std::string lastReply_;
};
