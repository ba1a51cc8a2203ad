#pragma once
// TEmailDataSource: the data source of the Mail action. Execute delivers the message of a mail
// generator in one SMTP dialogue (greeting, HELO, MAIL, RCPT per recipient, DATA, QUIT) and
// keeps the dialogue's log, which the fetch then hands out as rows of one column: the server's
// reply lines (with "&", "<", ">" and '"' written as entities) and the commands it sent.
//
// Every wait is bounded: the connect and each reply wait at most the reply wait (seconds), so a
// server that never speaks ends the dialogue with an error (-321 before its greeting, -324 after
// it, saying that it stopped answering). A multi-line reply ("250-...") is read to its last line,
// so the dialogue stays in step. A message that no recipient accepted is an error, not a
// delivery; a message the server took (250 to its content) is a delivery, whatever QUIT gets.
//
// Warning records the dialogue leaves on the request when the message went all the same: class
// kErrorClassExternal, number1 the warning below, number2 the server's reply code (0 for none),
// message1 what happened, message2 the server's reply line (a blank for none).
//   kMailWarningRecipientRefused: the server refused this recipient (named in message1) and
//     accepted another.
//   kMailWarningNoQuitReply: the server gave no 221 to QUIT after taking the message.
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
constexpr int32_t kMailServerSilent = -324;
constexpr int32_t kMailSendFailed = -327;
constexpr int32_t kMailWarningRecipientRefused = 7101;
constexpr int32_t kMailWarningNoQuitReply = 7102;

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
    // After a failed ReadReply: the number with its detail for a refusal, -324 when no reply
    // came after the command named.
    void ReportUnanswered(int32_t number, const std::string& detail, const char* after);
    // Leaves a warning record (see above) with the last reply read.
    void Warn(int32_t number, const std::string& text);

    TEmailQueryGenerator* pending_ = nullptr;
    bool connected_ = false;
    int32_t rowsFetched_ = 0;
    int32_t valuesFetched_ = 0;
    std::vector<std::string> replyLog_;
    bool cursor_ = false;
    std::string lastReply_;
    // The last refusing reply line as it came, and its code.
    std::string lastReplyText_;
    int32_t replyCode_ = 0;
    // The last ReadReply got no reply: the connection timed out (or else closed).
    bool unanswered_ = false;
    bool lostByTimeOut_ = false;
};
