/*
 * Offers a WinINet-style C interface over libcurl's easy API. Opening, connecting and creating a
 * request touch no network: each step copies what it needs from its parent handle, so a request
 * ends up holding its own endpoint and settings. Sending builds a fresh curl handle from that
 * copy, runs the transfer to its end on the calling thread, and lets two callbacks fill the
 * request's header block and body. Reads and header queries are then served from that memory
 * alone. Failures travel through a per-thread error code, and a request gives out data only after
 * a send that returned TRUE.
 */
#include "platform/inet/inet.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One value per thread, so a failure on one thread can't overwrite the code another is about to
// read. Successful calls leave it untouched, so it means something only right after a failing
// call.
thread_local DWORD tLastError = ERROR_SUCCESS;

// Records the error and gives back FALSE, so a failing path can be a single return statement.
// FailHandle does the same for calls that return a handle.
BOOL Fail(DWORD error) {
    tLastError = error;
    return FALSE;
}

HINTERNET FailHandle(DWORD error) {
    tLastError = error;
    return nullptr;
}

enum class HandleKind { kSession, kConnection, kRequest };

struct Settings {
    DWORD connectTimeoutMs = 30000;
    DWORD receiveTimeoutMs = 60000;
    std::string caFile;
    DWORD maxResponse = kInternetDefaultMaxResponse;
};

// Keeps null apart from an empty string: a null agent or user later means that the matching curl
// option isn't set at all.
std::optional<std::string> OptionalText(LPCSTR text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// curl_global_init must run before any easy handle is made. Calling it from InternetOpenA is
// enough, because a request can only be reached through a session, and call_once covers sessions
// opened on several threads at once.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// The base behind the opaque HINTERNET. It lies outside the unnamed namespace because the header
// declares this same type.
struct InternetHandle {
    InternetHandle(HandleKind kind, Settings settings)
        : kind(kind), settings(std::move(settings)) {}
    // Must stay virtual: InternetCloseHandle deletes through the base pointer, and the derived
    // parts own strings.
    virtual ~InternetHandle() = default;

    // Set by each derived constructor from its own kKind and fixed from then on; HandleOf relies
    // on it to make its static_cast valid.
    const HandleKind kind;
    // Held by value, so each handle has its own set. InternetSetOptionA changes just the handle it
    // is given.
    Settings settings;
};

namespace {

struct Session : InternetHandle {
    static constexpr HandleKind kKind = HandleKind::kSession;

    explicit Session(std::optional<std::string> agent)
        : InternetHandle(kKind, Settings()), agent(std::move(agent)) {}

    std::optional<std::string> agent;
};

// Whom a request goes to and as whom.
struct Endpoint {
    std::optional<std::string> agent;
    std::string host;
    // 0 stands for the default https port; Url puts in 443 when it builds the address.
    INTERNET_PORT port = 0;
    std::optional<std::string> user;
    std::string password;
};

struct Connection : InternetHandle {
    static constexpr HandleKind kKind = HandleKind::kConnection;

    Connection(const Session& session, Endpoint endpoint, bool secure)
        : InternetHandle(kKind, session.settings), endpoint(std::move(endpoint)), secure(secure) {}

    Endpoint endpoint;
    // Whether the connection was opened with INTERNET_FLAG_SECURE. It only decides whether
    // HttpOpenRequestA needs the flag again; it doesn't choose the scheme.
    bool secure;
};

struct Request : InternetHandle {
    static constexpr HandleKind kKind = HandleKind::kRequest;

    explicit Request(const Connection& connection)
        : InternetHandle(kKind, connection.settings), endpoint(connection.endpoint) {}

    // A copy: the connection handle may be closed before the request is sent.
    Endpoint endpoint;
    std::string verb;
    std::string path;
    bool http10 = false;
    std::string referrer;
    std::string accept;
    // False only when the request was opened with INTERNET_FLAG_IGNORE_CERT_CN_INVALID; the
    // certificate chain is verified either way.
    bool checkHostName = true;

    // The last response: its header block, its body and how far the body has been read.
    bool sent = false;
    std::string headers;
    std::string body;
    // Never exceeds body.size(): reads advance it by at most what is left, and a new send sets it
    // to 0 as it clears the body.
    size_t readOffset = 0;
    // Why the body ends early (0: it is complete), told once the kept part has been read.
    DWORD bodyError = ERROR_SUCCESS;
};

// Turns a caller's handle into the expected type, or returns null with the last error already set,
// so callers just return. The kind is compared before the cast because a static_cast to the wrong
// derived type would be undefined behaviour.
template <typename T>
T* HandleOf(HINTERNET handle) {
    if (handle == nullptr) {
        tLastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (handle->kind != T::kKind) {
        tLastError = ERROR_INTERNET_INCORRECT_HANDLE_TYPE;
        return nullptr;
    }
    return static_cast<T*>(handle);
}

// ---------------------------------------------------------------------------------------------
// The exchange

struct Transfer {
    Request* request;
    // True once the blank line ending a header block has been seen. It goes back to false if
    // another status line follows, and after the transfer it tells a failed send from a body cut
    // short.
    bool headersDone = false;
    // Set when OnBodyBytes stops the transfer itself, since libcurl's result code alone would not
    // show that the response cap was the reason.
    bool capped = false;
};

// Keeps the last header block only: an interim response (100 Continue) is followed by the real
// one, and trailers are not part of it. Line ends are made CR LF whatever the server sent.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    if (transfer->headersDone) {
        if (!line.starts_with("HTTP/")) {
            return length;  // a trailer after a chunked body
        }
        transfer->request->headers.clear();
        transfer->headersDone = false;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    // The blank line is appended too, so a finished block ends with an empty CR LF line, as
    // HttpQueryInfoA promises.
    transfer->request->headers.append(line).append("\r\n");
    transfer->headersDone = line.empty();
    return length;
}

// Collects the body up to maxResponse bytes. With a cap of 10 and 8 bytes held, a chunk of 5
// leaves room for 2: those are kept, capped is set and the transfer stops. A body of exactly the
// cap passes, as the test is strictly greater.
size_t OnBodyBytes(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string& body = transfer->request->body;
    // Can't wrap below zero: the body is emptied before each send and never grows past the cap
    // here.
    const size_t room = transfer->request->settings.maxResponse - body.size();
    if (length > room) {
        body.append(data, room);
        transfer->capped = true;
        return 0;  // stops the transfer
    }
    body.append(data, length);
    return length;
}

// Compares names without regard to case. The colon must come right after the name, so
// "Accept-Language: en" doesn't count as "Accept"; the size test comes first to keep line[length]
// within the text.
bool HasHeader(const std::vector<std::string>& lines, const char* name) {
    const size_t length = std::strlen(name);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.size() > length && line[length] == ':' &&
               strncasecmp(line.c_str(), name, length) == 0;
    });
}

// Splits the caller's block at LF and drops one CR before it, so "A: 1\r\nB: 2" gives "A: 1" and
// "B: 2". Empty lines are skipped, and a last line without a line end is still taken.
std::vector<std::string> HeaderLines(LPCSTR headers, DWORD headersLength) {
    std::vector<std::string> lines;
    if (headers == nullptr) {
        return lines;
    }
    const size_t length = headersLength == 0xFFFFFFFF ? std::strlen(headers) : headersLength;
    std::string_view rest(headers, length);
    while (!rest.empty()) {
        // find gives npos when no LF is left; clamping it to the remaining size makes the rest the
        // last line and keeps end + 1 below from wrapping to 0.
        const size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// The caller's lines, then blank ones that keep libcurl from adding its own Accept,
// Content-Type and Expect lines.
SlistPtr RequestHeaders(const Request& request, std::vector<std::string> lines) {
    // An Accept line among the caller's own headers wins over the types given to HttpOpenRequestA,
    // so the two are never both sent.
    if (!request.accept.empty() && !HasHeader(lines, "Accept")) {
        lines.push_back("Accept: " + request.accept);
    }
    // A name followed by a bare colon tells libcurl to leave that header out. The loop also means
    // the list always has entries, so a null result can only mean that memory ran out.
    for (const char* name : {"Accept", "Content-Type", "Expect"}) {
        if (!HasHeader(lines, name)) {
            lines.push_back(std::string(name) + ":");
        }
    }
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
        // curl_slist_append returns null on failure and leaves the old list alone, so the old head
        // is kept until success and freed here otherwise.
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (longer == nullptr) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    return SlistPtr(list);
}

std::string Url(const Request& request) {
    const Endpoint& endpoint = request.endpoint;
    const bool ipv6 = endpoint.host.find(':') != std::string::npos;
    const INTERNET_PORT port = endpoint.port != 0 ? endpoint.port : INTERNET_DEFAULT_HTTPS_PORT;
    std::string url = "https://";
    url += ipv6 ? "[" + endpoint.host + "]" : endpoint.host;
    url += ":" + std::to_string(port);
    url += request.path.starts_with('/') ? request.path : "/" + request.path;
    return url;
}

// Picks the curl options that yield the wanted verb. Setting POSTFIELDS makes libcurl send a POST,
// so another verb with a body, such as PUT, is put over it with CUSTOMREQUEST. HEAD without a body
// uses NOBODY, so that libcurl doesn't wait for a body that never comes.
void SetVerbAndBody(CURL* curl, const Request& request, LPVOID optional, DWORD optionalLength) {
    const bool hasBody = optional != nullptr && optionalLength > 0;
    if (request.verb == "POST" || hasBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE,
                         static_cast<long>(hasBody ? optionalLength : 0));
        // libcurl keeps this pointer without copying, so the caller's buffer must last until the
        // transfer ends. An empty string is given for a POST without a body, because null would
        // make libcurl ask its read callback for data.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, hasBody ? optional : "");
        if (request.verb != "POST") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
        }
    } else if (request.verb == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.verb != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }
}

void SetSecurity(CURL* curl, const Request& request) {
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate matches the host; 0 turns off the name check alone.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, request.checkHostName ? 2L : 0L);
    if (!request.settings.caFile.empty()) {
        // Only the given certificates are trusted: the built-in folder of the system store
        // would otherwise be searched as well.
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.settings.caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
}

void SetTimeouts(CURL* curl, const Settings& settings) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
    if (settings.receiveTimeoutMs != 0) {
        // libcurl measures silence in whole seconds: less than one byte a second for that long.
        const long seconds = static_cast<long>((uint64_t{settings.receiveTimeoutMs} + 999) / 1000);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    }
}

void SetIdentity(CURL* curl, const Request& request) {
    const Endpoint& endpoint = request.endpoint;
    if (endpoint.agent.has_value()) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, endpoint.agent->c_str());
    }
    if (endpoint.user.has_value()) {
        // With Basic as the only method, libcurl sends the credentials at once instead of waiting
        // for a 401 to choose one.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, endpoint.user->c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, endpoint.password.c_str());
    }
    if (!request.referrer.empty()) {
        curl_easy_setopt(curl, CURLOPT_REFERER, request.referrer.c_str());
    }
}

// libcurl reports a certificate nobody vouches for and one for another name alike. The chain
// is checked first, in the handshake, and leaves OpenSSL's verification code; the name is
// checked by libcurl after a sound chain and leaves 0 or X509_V_ERR_UNSPECIFIED (1).
DWORD CertificateError(CURL* curl) {
    long verifyResult = 0;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    switch (verifyResult) {
        case 0:
        case 1:
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        case 2:   // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
        case 18:  // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
        case 19:  // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
        case 20:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
        case 21:  // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
            return ERROR_INTERNET_INVALID_CA;
        default:
            // Other chain faults land here, for example an expired certificate (10).
            return ERROR_INTERNET_SECURE_FAILURE;
    }
}

// Maps a curl result to this layer's codes. The curl handle must still be alive, because a failed
// verification is looked up on it by CertificateError.
DWORD ErrorOf(CURL* curl, CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_PEER_FAILED_VERIFICATION:
            return CertificateError(curl);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
            return ERROR_INTERNET_SECURE_FAILURE;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return ERROR_INTERNET_CONNECTION_RESET;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_OUT_OF_MEMORY:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

}  // namespace

DWORD InternetGetLastError() {
    return tLastError;
}

// Checks the arguments before touching libcurl; a refused call makes no handle.
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR, LPCSTR, DWORD flags) {
    if (accessType != INTERNET_OPEN_TYPE_DIRECT || flags != 0) {
        return FailHandle(ERROR_INVALID_PARAMETER);
    }
    InitCurlOnce();
    return new Session(OptionalText(agent));
}

HINTERNET InternetConnectA(HINTERNET internet, LPCSTR host, INTERNET_PORT port, LPCSTR user,
                           LPCSTR password, DWORD service, DWORD flags, DWORD_PTR) {
    auto* session = HandleOf<Session>(internet);
    if (session == nullptr) {
        return nullptr;
    }
    if (host == nullptr || *host == '\0' || service != INTERNET_SERVICE_HTTP) {
        return FailHandle(ERROR_INVALID_PARAMETER);
    }
    // The texts are copied into strings here, so the caller may free its own as soon as the call
    // returns.
    Endpoint endpoint{session->agent, host, port, OptionalText(user),
                      password != nullptr ? password : ""};
    return new Connection(*session, std::move(endpoint), (flags & INTERNET_FLAG_SECURE) != 0);
}

HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR path, LPCSTR version,
                           LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR) {
    auto* owner = HandleOf<Connection>(connection);
    if (owner == nullptr) {
        return nullptr;
    }
    // Either flag is enough. Without one the call is refused, since Url would build an https
    // address for a caller that asked for plain http.
    if (!owner->secure && (flags & INTERNET_FLAG_SECURE) == 0) {
        return FailHandle(ERROR_INVALID_PARAMETER);
    }
    // Held by unique_ptr while it is filled in, so an exception from a string allocation doesn't
    // leak the request.
    auto request = std::make_unique<Request>(*owner);
    request->verb = verb != nullptr && *verb != '\0' ? verb : "GET";
    request->path = path != nullptr ? path : "/";
    request->http10 = version != nullptr && std::strcmp(version, "HTTP/1.0") == 0;
    request->referrer = referrer != nullptr ? referrer : "";
    for (LPCSTR* type = acceptTypes; type != nullptr && *type != nullptr; ++type) {
        request->accept += (request->accept.empty() ? "" : ", ") + std::string(*type);
    }
    request->checkHostName = (flags & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) == 0;
    return request.release();
}

BOOL HttpSendRequestA(HINTERNET handle, LPCSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
    auto* request = HandleOf<Request>(handle);
    if (request == nullptr) {
        return FALSE;
    }
    // The old response is dropped before anything can fail. If this send fails, sent stays false
    // and later reads report a wrong handle state instead of serving the earlier answer.
    request->sent = false;
    request->headers.clear();
    request->body.clear();
    request->readOffset = 0;
    request->bodyError = ERROR_SUCCESS;

    CurlPtr curl(curl_easy_init());
    SlistPtr headerList = RequestHeaders(*request, HeaderLines(headers, headersLength));
    if (curl == nullptr || headerList == nullptr) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    CURL* c = curl.get();
    const std::string url = Url(*request);
    // Both callbacks write through this local object. That works because curl_easy_perform blocks
    // and the curl handle doesn't outlive this call.
    Transfer transfer{request};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy from the environment either
    // Keeps libcurl from using signals for its time-outs, which matters because calls may come
    // from any thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                     request->http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    // libcurl doesn't copy the list, so headerList must stay alive until the transfer is over.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    SetVerbAndBody(c, *request, optional, optionalLength);
    SetSecurity(c, *request);
    SetTimeouts(c, request->settings);
    SetIdentity(c, *request);

    const CURLcode code = curl_easy_perform(c);
    // No complete header block means there is nothing to hand out, so the send itself fails and
    // partial lines are dropped. An HTTP status such as 404 isn't a curl error; it counts as a
    // successful send and shows in the header block.
    if (code != CURLE_OK && !transfer.headersDone) {
        request->headers.clear();
        return Fail(ErrorOf(c, code));
    }
    if (code != CURLE_OK) {
        // The cap is tested first: stopping from the callback gives a write error, which ErrorOf
        // would turn into a plain internal error.
        request->bodyError = transfer.capped ? ERROR_NOT_ENOUGH_MEMORY : ErrorOf(c, code);
    }
    request->sent = true;
    return TRUE;
}

// Copies from the stored body and advances readOffset. A body of 10 bytes read 4 at a time gives
// 4, 4, 2, then 0 with TRUE if it is complete, or FALSE with bodyError if it was cut short.
BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD toRead, LPDWORD read) {
    auto* request = HandleOf<Request>(handle);
    if (request == nullptr) {
        return FALSE;
    }
    if (read == nullptr || (buffer == nullptr && toRead > 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!request->sent) {
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    }
    const size_t left = request->body.size() - request->readOffset;
    // The error waits until the kept bytes are used up, and is repeated on each later read. A read
    // of 0 bytes never triggers it.
    if (left == 0 && request->bodyError != ERROR_SUCCESS && toRead > 0) {
        *read = 0;
        return Fail(request->bodyError);
    }
    const size_t count = std::min<size_t>(left, toRead);
    // A null buffer is allowed when toRead is 0, so memcpy is skipped rather than given a null
    // pointer.
    if (count > 0) {
        std::memcpy(buffer, request->body.data() + request->readOffset, count);
    }
    request->readOffset += count;
    *read = static_cast<DWORD>(count);
    return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD) {
    auto* request = HandleOf<Request>(handle);
    if (request == nullptr) {
        return FALSE;
    }
    if (infoLevel != HTTP_QUERY_RAW_HEADERS_CRLF) {
        return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
    }
    if (bufferLength == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!request->sent) {
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    }
    const std::string& headers = request->headers;
    // A null buffer serves as a size query. For a block of 40 characters the length comes back as
    // 41, counting the NUL; after a successful copy it is 40.
    if (buffer == nullptr || *bufferLength < headers.size() + 1) {
        *bufferLength = static_cast<DWORD>(headers.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, headers.c_str(), headers.size() + 1);
    *bufferLength = static_cast<DWORD>(headers.size());
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    if (handle == nullptr) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Works for all three kinds through the virtual destructor. Handles made from this one hold
    // copies and no pointer back, so the order of closing doesn't matter.
    delete handle;
    return TRUE;
}

// Changes this handle's own settings, whatever its kind. On a request the new values count from
// its next send, because they are read when the curl handle is set up.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
    if (handle == nullptr) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    Settings& settings = handle->settings;
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
        case INTERNET_OPTION_CORVANE_MAX_RESPONSE: {
            if (buffer == nullptr || length != sizeof(DWORD)) {
                return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
            }
            DWORD value = 0;
            // Copied bytewise, so the caller's buffer needn't be aligned for a DWORD.
            std::memcpy(&value, buffer, sizeof value);
            DWORD& field = option == INTERNET_OPTION_CONNECT_TIMEOUT   ? settings.connectTimeoutMs
                           : option == INTERNET_OPTION_RECEIVE_TIMEOUT ? settings.receiveTimeoutMs
                                                                       : settings.maxResponse;
            field = value;
            return TRUE;
        }
        case INTERNET_OPTION_CORVANE_CA_FILE: {
            // Only the path is stored; the file isn't opened here. One that can't be loaded shows
            // up at the send, as ERROR_INTERNET_SECURE_FAILURE.
            const char* text = static_cast<const char*>(buffer);
            // A length that counts the closing NUL is taken as well.
            settings.caFile = text != nullptr ? std::string(text, strnlen(text, length)) : "";
            return TRUE;
        }
        default:
            return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
}
