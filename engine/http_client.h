#pragma once
// The engine's own HTTP/1.0 client: one request over one TCP connection, the response read back
// as its body or as an HTTP_RESPONSE document, and the routines that split an http:// or
// https:// URL into its parts.
//
// Every live client counts in one process-wide figure, by which the server limits how many URL
// fetches run at once ("limitUrlThreads"). A client is used by one thread at a time; the count
// is atomic.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/text.h"

class SocClient;
class TServerContext;
namespace dom {
class Document;
}  // namespace dom

// Codes of SendRequest and ReadResponse.
constexpr int32_t kHttpOk = 0;
constexpr int32_t kHttpFailed = -1;
constexpr int32_t kHttpNothingToRead = -2;
constexpr int32_t kHttpLimitReached = -1000;

class HttpClient {
public:
    // Counts the client in; fetchLimit 0 means no limit.
    explicit HttpClient(uint32_t fetchLimit);
    // Counts the client out and closes its connection.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The server whose settings apply (the fetch limit switch, read limits and time-outs); null:
    // none applies.
    void SetServerContext(TServerContext* context) { serverContext_ = context; }
    TServerContext* GetServerContext() const { return serverContext_; }

    // One more or one less live client without making or destroying one.
    static void CountIn();
    static void CountOut();
    static uint32_t GetLiveCount();

    // Sends one GET (getFlag) or POST request; the connection stays open for ReadResponse. 0
    // sent; -1 refused or failed (errno tells why: EINVAL for a CR or LF in any text but the
    // body, which is refused before connecting); -1000 the fetch limit refuses it. Null texts
    // count as empty.
    int32_t SendRequest(const char* host, const char* port, const char* path, const char* userAgent,
                        const char* from, const char* userName, const char* password, bool getFlag,
                        const char* body);
    // Reads the response until the peer closes: the body alone into out, or with documentFlag
    // the serialised HTTP_RESPONSE document. timeoutMicroseconds > 0 waits that long for the
    // first byte. 0; -1 receive error (errno ETIMEDOUT after a silence longer than the read
    // time-out, EMSGSIZE for a response above the read limit or a header block above 64 KiB);
    // -2 nothing to read in time; -1000 the fetch limit refuses it. out is left as it was on
    // any failure.
    int32_t ReadResponse(CText* out, int32_t timeoutMicroseconds, bool documentFlag);
    // Closes the connection; 0.
    int32_t Close();

private:
    // True when "limitUrlThreads" is on and the live clients reach the fetch limit.
    bool LimitReached() const;

    uint32_t fetchLimit_;
    std::unique_ptr<SocClient> socket_;
    TServerContext* serverContext_ = nullptr;
};

// 0 "http://", 1 "https://" (case counts), -1 anything else and null.
int32_t GetUrlScheme(const char* url);
// On the text after the scheme's "//": 0 no user information, 1 found (*at the "@"), -1
// malformed (no ":" in it, or a null text).
int32_t FindUrlUserInfo(const char* rest, const char** at);
// Splits a writable URL in place; each out (may be null) is set when the URL has that part. 0;
// -1 for null, another scheme or malformed user information.
int32_t SplitUrl(char* url, char** host, char** port, char** path, char** userName,
                 char** password);
// The HTTP_RESPONSE document of a response text (status line, headers, blank line, body); the
// caller deletes it. Null when it cannot be made.
dom::Document* BuildHttpResponseDocument(const CText& response);
// The serialised HTTP_RESPONSE document of a response text into out; false when it cannot be
// made.
bool WriteResponseDocument(const std::string& response, CText* out);
