#pragma once
// TEmailQueryGenerator: turns a Mail action into an Internet message (headers, MIME 1.0, an
// optional multipart/mixed body with Base64 attachments) and its envelope, which the mail data
// source (email_data_source.h) sends over SMTP.
//
// Texts that reach a header or an SMTP command never carry a line end: an address with CR or
// LF after expansion is refused, and a subject's line ends and those the custom header's tags
// bring become blanks (the custom header keeps the lines its author typed), so nothing the
// request supplies can add a header, end the headers or send a command. Every line of the custom
// header must then be a field (name ":" value) or the folded continuation of one (a line that
// starts with a blank); any other line, which a reader would take for the end of the headers,
// refuses the message (-327).
//
// Header lines fold before blanks to stay under 78 characters where they can, always under 998;
// header text a reader could not take as it is (bytes outside ASCII, a word too long for a line)
// goes as RFC 2047 encoded words. Texts are the engine's Windows-1252 bytes: a header's encoded
// words and an 8-bit body (quoted-printable) go in the declared character set, converted, when it
// holds the text, else in Windows-1252, and are labelled so. Attachments must lie
// under the allowed root (as the File action's paths) and are read whole while the message is
// built; a file that cannot be read fails the message instead of leaving an empty part.
//
// Used by one request's thread.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "data/query_generator.h"
#include "foundation/text.h"

class TEmailSpecification;

constexpr int32_t kMailNoSender = -322;
constexpr int32_t kMailNoRecipient = -325;
constexpr int32_t kMailBadSender = -326;
constexpr int32_t kMailBadAttachment = -328;
constexpr int32_t kMailHeaderTooLong = -329;

// The MIME boundary of multipart messages.
constexpr const char* kMailBoundary = "****XyZZy****";

class TEmailQueryGenerator : public TQueryGenerator {
public:
    TEmailQueryGenerator(TQueryThread* request, TEmailSpecification* specification,
                         TDataSource* dataSource);
    ~TEmailQueryGenerator() override;

    // Builds the message and the envelope; errors are reported on the request and stop it.
    void Generate() override;
    // -101 without a mail data source, else the source's ExecuteStatement with this message.
    int16_t Execute() override;
    // "Server: " server " Port: " port " Message: [" the headers "]".
    void GetText(CText* out) override;

    const std::string& GetServer() const { return server_; }
    const std::string& GetPort() const { return port_; }
    // The envelope sender, in angle brackets.
    const std::string& GetSender() const { return from_; }
    const std::string& GetMessage() const { return message_; }
    // Envelope recipients (To, CC, BCC in order), each in angle brackets.
    const std::vector<std::string>& GetRecipients() const { return recipients_; }
    const std::vector<std::string>& GetAttachments() const { return attachments_; }

    // --- The message's pieces, also used on their own ---

    // "Fri, 11 Dec 2026 08:15:00 -0500": the local time of the moment with its real offset.
    static std::string FormatDate(std::time_t moment);
    // Rewrites an address list (quoted names, comments and bare names before an address in
    // angle brackets removed, each address in angle brackets) and appends its addresses to
    // recipients when given.
    static void RewriteAddressList(std::string* text, std::vector<std::string>* recipients);
    // Line ends to CR LF, wrapping (us-ascii) or quoted-printable (any other charset), leading
    // dots doubled.
    static std::string EncodeBody(const std::string& body, const std::string& charset,
                                  const std::string& wrap);
    static std::string EncodeQuotedPrintable(const std::string& text);
    // The content type of the extension (with its dot) in a mime.types file, extension case
    // ignored; application/octet-stream when none or one longer than 64 bytes is listed.
    static std::string LookupContentType(const std::string& extension,
                                         const char* typesFile = "/etc/mime.types");

private:
    void Expand(std::string* text, bool encodeHtml, int32_t displayText);
    // The custom header's lines, expanded, apart by CR: a line end a tag's output brings becomes
    // a blank and an empty line goes, so that only the author's own lines start a header.
    std::string ExpandHeaderLines(std::string text);
    bool CollectAttachment(std::string entry, uint32_t position);
    bool CollectPath(const std::string& path);
    bool AppendAttachmentPart(const std::string& path);
    void FailAttachment(const std::string& detail);

    TEmailSpecification* mailSpec_;
    std::string server_;
    std::string port_;
    std::string from_;
    std::string message_;
    std::string displayText_;
    std::string to_;
    std::string cc_;
    std::string bcc_;
    std::string subject_;
    std::string body_;
    std::string contentType_;
    std::string charset_;
    std::string customHeader_;
    std::string transferEncoding_;
    std::vector<std::string> attachments_;
    std::vector<std::string> recipients_;
};
