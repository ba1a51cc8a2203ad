/*
 * Fetches a response over a plain HTTP/1.0 connection and hands it back as the body alone or as an
 * XML document. SendRequest builds the request text, resolves the host, opens the socket and
 * sends; ReadResponse then reads that same socket until the peer closes, and Close ends the
 * connection. kHttpFailed comes with a reason in errno. A process-wide counter of live clients
 * feeds the optional limit that both calls check first. The URL functions near the end need no
 * client: SplitUrl cuts a URL in place into parts that SendRequest takes.
 */
#include "engine/http_client.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "engine/server_context.h"
#include "foundation/base64.h"
#include "foundation/socket.h"
#include "xmltree/document.h"

namespace {

// The constructor adds one and the destructor takes one away, so a client counts even while it has
// no connection open.
std::atomic<uint32_t> liveHttpClientCount{0};

// A header block is refused beyond this even when the read limit is larger.
constexpr size_t kMaxHeaderBlock = 65536;
constexpr size_t kReadChunk = 16384;
constexpr int64_t kMicrosecondsPerSecond = 1000000;

struct ReadSettings {
    size_t readLimit = TServerContext::kDefaultUrlReadLimit;
    uint32_t connectTimeout = TServerContext::kDefaultUrlConnectTimeout;
    uint32_t readTimeout = TServerContext::kDefaultUrlReadTimeout;
};

// Without a context the defaults in ReadSettings stand. SendRequest and ReadResponse each ask
// anew, so a changed setting applies from the next call.
ReadSettings SettingsOf(TServerContext* context) {
    ReadSettings settings;
    if (context != nullptr) {
        settings.readLimit = context->GetUrlReadLimit();
        settings.connectTimeout = context->GetUrlConnectTimeout();
        settings.readTimeout = context->GetUrlReadTimeout();
    }
    return settings;
}

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Texts go into the request raw, so a line break would let them add header lines of their own.
bool HasLineBreak(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

void AppendHeader(std::string* request, const char* name, const char* value) {
    request->append(name).append(": ").append(value).append("\r\n");
}

// Version 1.0 suits ReceiveAll, which takes the close of the connection as the end of the response
// and does not decode chunks. The texts must not be null, since their first characters are tested;
// SendRequest passes them through OrEmpty.
std::string BuildRequest(const char* host, const char* port, const char* path,
                         const char* userAgent, const char* from, const char* userName,
                         const char* password, bool getFlag, const char* body) {
    std::string request;
    request.append(getFlag ? "GET " : "POST ").append(path).append(" HTTP/1.0\r\n");
    if (*host != '\0') {
        request.append("Host: ").append(host);
        if (*port != '\0') {
            request.append(":").append(port);
        }
        request.append("\r\n");
    }
    request.append("Accept: */*\r\n");
    if (*userAgent != '\0') {
        AppendHeader(&request, "User-Agent", userAgent);
    }
    if (*from != '\0') {
        AppendHeader(&request, "From", from);
    }
    // A user name without a password, or the reverse, sends no Authorization line at all.
    if (*userName != '\0' && *password != '\0') {
        const std::string credentials = std::string(userName) + ":" + password;
        const std::string encoded = EncodeBase64Line(credentials.data(), credentials.size());
        request.append("Authorization: Basic ").append(encoded).append("\r\n");
    }
    if (!getFlag) {
        // strlen ends the body at its first NUL, and the append below stops at the same place, so
        // the announced length matches the bytes sent.
        AppendHeader(&request, "Content-length", std::to_string(std::strlen(body)).c_str());
    }
    request.append("\r\n");
    if (!getFlag) {
        request.append(body);
    }
    return request;
}

// The blank line that ends a header block: CR LF CR LF, and also LF LF, CR CR and CR LF LF. The
// first byte of a response never counts.
class HeaderEndRecogniser {
public:
    // True once the byte completes the blank line.
    bool Feed(char c) {
        // States: 0 none, 1 after CR, 2 after LF, 3 after LF CR, 4 done.
        static constexpr uint8_t kAfterCr[4] = {1, 4, 3, 4};
        // Both tables are indexed by the present state. CR LF CR LF runs through 1, 2, 3, 4 and CR
        // LF LF through 1, 2, 4. There is no entry for state 4, so feeding must stop once the
        // result is true, as ReceiveAll does.
        static constexpr uint8_t kAfterLf[4] = {2, 2, 4, 4};
        if (++count_ == 1) {
            return false;
        }
        if (c == '\r') {
            state_ = kAfterCr[state_];
        } else if (c == '\n') {
            state_ = kAfterLf[state_];
        } else {
            state_ = 0;
        }
        return state_ == 4;
    }

private:
    size_t count_ = 0;
    uint8_t state_ = 0;
};

// Grows the response towards the limit without ever holding much more than the limit.
void MakeRoom(std::string* response, size_t more, size_t readLimit) {
    const size_t needed = response->size() + more;
    if (needed > response->capacity()) {
        // Doubling keeps the number of copies low. With a capacity of 20000, 21000 bytes needed
        // and a limit of 30000, this asks for 30001, not 40000. ReceiveAll has already checked the
        // new size against the limit, so `needed` fits.
        response->reserve(std::min(std::max(needed, response->capacity() * 2), readLimit + 1));
    }
}

// Everything the peer sends until it closes. headerLength receives the length of the header
// block (all of it when no blank line came). 0, or -1 with errno.
int32_t ReceiveAll(Socket& socket, const ReadSettings& settings, std::string* response,
                   size_t* headerLength) {
    // A read limit of 10000 also caps the header block at 10000; a limit of 1000000 leaves the cap
    // at 65536.
    const size_t headerCap = std::min(kMaxHeaderBlock, settings.readLimit);
    // This bounds a single wait for data, not the whole read, so a slow peer that keeps sending is
    // not cut off. The product needs 64 bits: 5000 seconds are 5000000000 microseconds.
    const int64_t silence =
        settings.readTimeout == 0 ? -1 : int64_t{settings.readTimeout} * kMicrosecondsPerSecond;
    HeaderEndRecogniser recogniser;
    bool inHeader = true;
    *headerLength = 0;
    char chunk[kReadChunk];
    for (;;) {
        // One byte past the limit is enough to know that the response does not fit.
        const size_t room = settings.readLimit - response->size() + 1;
        // Reading comes first and waiting only when nothing is there, so data already received
        // costs no wait. MSG_DONTWAIT keeps recv itself from blocking, which would bypass the
        // timeout.
        const ssize_t got =
            recv(socket.Handle(), chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return -1;
            }
            if (!socket.WaitReadable(silence)) {
                errno = ETIMEDOUT;
                return -1;
            }
            continue;
        }
        // Bytes count as header up to and including the blank line, so the final count is also the
        // offset of the body in the response. Without a blank line it reaches the full length and
        // the body is empty.
        for (ssize_t i = 0; i < got && inHeader; ++i) {
            if (++*headerLength > headerCap) {
                errno = EMSGSIZE;
                return -1;
            }
            inHeader = !recogniser.Feed(chunk[i]);
        }
        // With a limit of 100 and 90 bytes held, `room` is 11; receiving all 11 makes 101 and the
        // read fails. Checking before the append keeps the size within the limit, so the
        // subtraction that gives `room` cannot wrap.
        if (response->size() + size_t(got) > settings.readLimit) {
            errno = EMSGSIZE;
            return -1;
        }
        MakeRoom(response, size_t(got), settings.readLimit);
        response->append(chunk, size_t(got));
    }
    return 0;
}

// The line that begins at start, without its CR LF or LF; next receives where the following
// line begins (the size when there is none).
std::string LineAt(const std::string& text, size_t start, size_t* next) {
    // For "A: b", CR, LF, "C" read from 0, the LF is at 5: the next line begins at 6, and the CR
    // at 4 is dropped, which leaves "A: b".
    size_t end = text.find('\n', start);
    *next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) {
        end = text.size();
    }
    if (end > start && text[end - 1] == '\r') {
        --end;
    }
    return text.substr(start, end - start);
}

dom::Element* AppendTextElement(dom::Document* document, dom::Node* parent, const char* name,
                                const std::string& text) {
    dom::Element* element = document->createElement(name);
    if (element == nullptr) {
        throw std::bad_alloc();
    }
    parent->appendChild(element);
    dom::Text* node = document->createTextNode(text);
    if (node == nullptr) {
        throw std::bad_alloc();
    }
    element->appendChild(node);
    return element;
}

dom::Element* AppendCdataElement(dom::Document* document, dom::Node* parent, const char* name,
                                 const std::string& data) {
    dom::Element* element = document->createElement(name);
    dom::CDATASection* section = document->createCDATASection(data);
    if (element == nullptr || section == nullptr) {
        // Neither node has a parent yet, so whichever one was made must be deleted here; deleting
        // a null pointer does nothing.
        delete element;
        delete section;
        throw std::bad_alloc();
    }
    parent->appendChild(element);
    element->appendChild(section);
    return element;
}

// Where the header lines end and the body begins: the earliest blank line, so that a body
// holding another kind of blank line is not mistaken for headers. {npos, npos} when none.
std::pair<size_t, size_t> FindBlankLine(const std::string& text, size_t from) {
    static const char* const kSeparators[] = {"\r\n\r\n", "\r\n\n", "\n\n"};
    size_t best = std::string::npos;
    size_t bodyStart = std::string::npos;
    for (const char* separator : kSeparators) {
        const size_t at = text.find(separator, from);
        // npos is the largest size_t, so a separator that is not found never wins. At CR LF LF the
        // second separator matches one byte before the third does, which keeps the CR out of the
        // header lines.
        if (at < best) {
            best = at;
            bodyStart = at + std::strlen(separator);
        }
    }
    return {best, bodyStart};
}

void AppendHeaders(dom::Document* document, dom::Element* root, const std::string& lines) {
    size_t next = 0;
    while (next < lines.size()) {
        const std::string line = LineAt(lines, next, &next);
        // The first ": " splits the line, so later ones stay in the value. Lines without it are
        // passed over, among them the empty one that comes from the status line's own line end.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            continue;
        }
        dom::Element* header = AppendCdataElement(document, root, "HEADER", line.substr(colon + 2));
        header->setAttribute("NAME", line.substr(0, colon));
    }
}

void FillResponseDocument(dom::Document* document, dom::Element* root, const std::string& text) {
    size_t afterStatus = 0;
    const std::string statusLine = LineAt(text, 0, &afterStatus);

    std::string code;
    std::string reason;
    // "HTTP/1.0 404 Not Found" has its first space at 8 and the next at 12, which gives the code
    // "404" and the reason "Not Found". A line that ends after the code leaves the reason empty,
    // and one without a space leaves both empty.
    const size_t versionEnd = statusLine.find(' ');
    if (versionEnd != std::string::npos) {
        const size_t codeStart = versionEnd + 1;
        const size_t codeEnd = statusLine.find(' ', codeStart);
        if (codeEnd == std::string::npos) {
            code = statusLine.substr(codeStart);
        } else {
            code = statusLine.substr(codeStart, codeEnd - codeStart);
            reason = statusLine.substr(codeEnd + 1);
        }
    }
    dom::Element* status = document->createElement("STATUS");
    if (status == nullptr) {
        throw std::bad_alloc();
    }
    root->appendChild(status);
    AppendTextElement(document, status, "CODE", code);
    AppendTextElement(document, status, "TEXT", reason);

    // The status line's own line end stays with the header lines, so that a response without
    // any still finds the blank line before its body.
    const size_t rest = statusLine.size();
    // For "HTTP/1.0 200 OK", CR LF CR LF, "Hi", the search starts at 15 and matches there: no
    // header characters, and the body begins at 19. With no blank line the count stays npos, and
    // substr takes everything after the status line as headers.
    const auto [blankLine, bodyStart] = FindBlankLine(text, rest);
    const size_t headerCount = blankLine == std::string::npos ? blankLine : blankLine - rest;
    AppendHeaders(document, root, text.substr(rest, headerCount));
    // Without a blank line bodyStart is npos, and with nothing after the blank line it equals the
    // size. Both fail this test, so BODY is left out instead of being written empty.
    if (bodyStart < text.size()) {
        AppendCdataElement(document, root, "BODY", text.substr(bodyStart));
    }
}

dom::Document* BuildResponseDocument(const std::string& text) {
    // Owns the tree until release(), so the early returns and the exceptions thrown while filling
    // it free what was built. After that the caller owns the result; null means that building
    // failed.
    std::unique_ptr<dom::Document> document;
    try {
        document.reset(dom::DOMImplementation::createDocument(true));
        if (document == nullptr) {
            return nullptr;
        }
        dom::ProcessingInstruction* declaration =
            document->createProcessingInstruction("xml", "version=\"1.0\" encoding=\"ISO-8859-1\"");
        if (declaration == nullptr) {
            return nullptr;
        }
        document->appendChild(declaration);
        document->appendChild(new dom::DocumentType(document.get(), "HTTP_RESPONSE"));
        dom::Element* root = document->createElement("HTTP_RESPONSE");
        if (root == nullptr) {
            return nullptr;
        }
        document->appendChild(root);
        FillResponseDocument(document.get(), root, text);
    } catch (...) {
        return nullptr;
    }
    return document.release();
}

}  // namespace

HttpClient::HttpClient(uint32_t fetchLimit)
    : fetchLimit_(fetchLimit), socket_(std::make_unique<SocClient>()) {
    CountIn();
}

HttpClient::~HttpClient() {
    CountOut();
    socket_->Close();
}

void HttpClient::CountIn() {
    liveHttpClientCount.fetch_add(1);
}

void HttpClient::CountOut() {
    liveHttpClientCount.fetch_sub(1);
}

uint32_t HttpClient::GetLiveCount() {
    return liveHttpClientCount.load();
}

bool HttpClient::LimitReached() const {
    if (serverContext_ == nullptr || fetchLimit_ == 0) {
        return false;
    }
    const CText value = serverContext_->GetSystemText("limitUrlThreads");
    // The limit applies only when this setting reads "true", in either case. The count includes
    // this client, so a limit of 5 is reached as soon as five clients are live.
    return !value.IsEmpty() && AsciiCompareNoCase(value.GetString(), "true") == 0 &&
           liveHttpClientCount.load() >= fetchLimit_;
}

int32_t HttpClient::SendRequest(const char* host, const char* port, const char* path,
                                const char* userAgent, const char* from, const char* userName,
                                const char* password, bool getFlag, const char* body) {
    if (LimitReached()) {
        return kHttpLimitReached;
    }
    const char* texts[] = {OrEmpty(host), OrEmpty(port),     OrEmpty(path),    OrEmpty(userAgent),
                           OrEmpty(from), OrEmpty(userName), OrEmpty(password)};
    // The body is not in this list: it follows the blank line and its length is announced, so line
    // breaks in it cannot become header lines.
    for (const char* text : texts) {
        if (HasLineBreak(text)) {
            errno = EINVAL;
            return kHttpFailed;
        }
    }
    const std::string request = BuildRequest(texts[0], texts[1], texts[2], texts[3], texts[4],
                                             texts[5], texts[6], getFlag, OrEmpty(body));
    char address[Socket::kAddressSize];
    if (ResolveHostAddress(texts[0], address, sizeof address) == nullptr) {
        errno = EHOSTUNREACH;
        return kHttpFailed;
    }
    // Open leaves errno alone when it refuses the port text before any system call.
    errno = EINVAL;
    const ReadSettings settings = SettingsOf(serverContext_);
    if (socket_->Open(AF_INET, address, texts[1], settings.connectTimeout) != 0) {
        return kHttpFailed;
    }
    return socket_->SendAll(request.data(), request.size()) < 0 ? kHttpFailed : kHttpOk;
}

// Needs a request already sent on this client. A positive timeout covers only the wait for the
// first bytes; after that the read timeout of the settings applies. When nothing arrives in time,
// no byte has been taken, so the caller may ask again.
int32_t HttpClient::ReadResponse(CText* out, int32_t timeoutMicroseconds, bool documentFlag) {
    if (LimitReached()) {
        return kHttpLimitReached;
    }
    if (timeoutMicroseconds > 0 && !socket_->WaitReadable(timeoutMicroseconds)) {
        return kHttpNothingToRead;
    }
    std::string response;
    size_t headerLength = 0;
    if (ReceiveAll(*socket_, SettingsOf(serverContext_), &response, &headerLength) != 0) {
        return kHttpFailed;
    }
    // The response has been read to its end by now even if the caller wants no text, so a null
    // `out` still learns whether the transfer succeeded.
    if (out == nullptr) {
        return kHttpOk;
    }
    // The plain form drops status line and headers; the document form below gets the whole
    // response, as it has to parse them.
    if (!documentFlag) {
        if (!out->AssignBytes(response.data() + headerLength,
                              uint32_t(response.size() - headerLength))) {
            errno = ENOMEM;
            return kHttpFailed;
        }
        return kHttpOk;
    }
    if (!WriteResponseDocument(response, out)) {
        errno = ENOMEM;
        return kHttpFailed;
    }
    return kHttpOk;
}

int32_t HttpClient::Close() {
    socket_->Close();
    return 0;
}

// 0 for http, 1 for https, -1 for anything else, null included. The comparison is case-sensitive.
int32_t GetUrlScheme(const char* url) {
    if (url == nullptr) {
        return -1;
    }
    if (std::strncmp(url, "http://", 7) == 0) {
        return 0;
    }
    if (std::strncmp(url, "https://", 8) == 0) {
        return 1;
    }
    return -1;
}

// Tells whether user information precedes the host: "u:p@h/x" gives 1 and the place of the "@",
// while "h/x@y" gives 0 because the "@" belongs to the path. "u@h" gives -1, since a user name
// must come with a colon and a password.
int32_t FindUrlUserInfo(const char* rest, const char** at) {
    if (rest == nullptr) {
        return -1;
    }
    const char* found = std::strchr(rest, '@');
    const char* slash = std::strchr(rest, '/');
    if (found == nullptr || (slash != nullptr && slash < found)) {
        return 0;
    }
    const char* colon = std::strchr(rest, ':');
    if (colon == nullptr || colon > found) {
        return -1;
    }
    if (at != nullptr) {
        *at = found;
    }
    return 1;
}

int32_t SplitUrl(char* url, char** host, char** port, char** path, char** userName,
                 char** password) {
    const int32_t scheme = GetUrlScheme(url);
    if (scheme < 0) {
        return -1;
    }
    char* rest = url + (scheme == 0 ? 7 : 8);
    const char* at = nullptr;
    const int32_t userInfo = FindUrlUserInfo(rest, &at);
    if (userInfo < 0) {
        return -1;
    }
    // The path keeps its "/", so the parts before it move one byte back over the scheme's
    // second "/" to make room for the NUL that ends them.
    char* start = rest;
    char* end = rest + std::strcspn(rest, "/");
    if (*end == '/') {
        std::memmove(rest - 1, rest, size_t(end - rest));
        start = rest - 1;
        end[-1] = '\0';
        if (path != nullptr) {
            *path = end;
        }
    }
    char* hostStart = start;
    if (userInfo == 1) {
        // `at` was found before the move, so its distance from `rest` is applied to the new start.
        // The colon searched for below must exist, because FindUrlUserInfo returned 1.
        char* atInPlace = start + (at - rest);
        *atInPlace = '\0';
        // A user name cannot hold ":" in Basic credentials; a password may.
        char* colon = std::strchr(start, ':');
        *colon = '\0';
        if (userName != nullptr) {
            *userName = start;
        }
        if (password != nullptr) {
            *password = colon + 1;
        }
        hostStart = atInPlace + 1;
    }
    // The search starts after any user information, so the colon before a password is not taken
    // for the one before a port.
    if (char* colon = std::strchr(hostStart, ':'); colon != nullptr) {
        *colon = '\0';
        if (port != nullptr) {
            *port = colon + 1;
        }
    }
    if (host != nullptr) {
        *host = hostStart;
    }
    return 0;
}

// An empty response still gives a document, with empty CODE and TEXT and neither HEADER nor BODY.
// The character count sets the length, so NUL bytes in a body do not cut it short. The caller must
// delete the result.
dom::Document* BuildHttpResponseDocument(const CText& response) {
    if (response.IsEmpty()) {
        return BuildResponseDocument(std::string());
    }
    return BuildResponseDocument(std::string(response.GetString(), response.GetCharCount()));
}

bool WriteResponseDocument(const std::string& response, CText* out) {
    std::unique_ptr<dom::Document> document(BuildResponseDocument(response));
    if (document == nullptr) {
        return false;
    }
    try {
        std::ostringstream stream;
        document->output(stream, -1);
        // The tree is freed before the text is copied out of the stream, so that the two are not
        // held in memory together.
        document.reset();
        const std::string text = stream.str();
        return out->AssignBytes(text.data(), uint32_t(text.size()));
    } catch (...) {
        return false;
    }
}
