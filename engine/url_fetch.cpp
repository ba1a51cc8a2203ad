// The request's URL fetch: http through the engine's own client, https through the platform's
// internet layer, the answer as the body or as an HTTP_RESPONSE document, errors as the URL with
// a message after it, and an optional BASE HREF inserted after the page's head tag.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/http_client.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "platform/inet/inet.h"

namespace {

// A fetch must show the page as it is now, so the cache is neither read nor written, and no dialog
// may open in the middle of a request.
constexpr DWORD kHttpsRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                     INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_UI;
constexpr DWORD kReadChunk = 32768;
constexpr DWORD kRawHeaderRoom = 32768;
// Waiting for room: checks of the live-client count, with a pause between them.
constexpr int kRoomChecks = 1000;
// With 1000 checks and at least 1 ms between them, a wait that fails takes about a second or more.
constexpr auto kRoomPause = std::chrono::milliseconds(1);

// The URL as messages show it: without the user information, which may hold a password.
CText UrlForMessages(const CText& url) {
    std::string text(TextOrEmpty(url));
    const size_t slashes = text.find("//");
    if (slashes == std::string::npos) {
        return url;
    }
    const size_t start = slashes + 2;
    const size_t slash = text.find('/', start);
    // Only an @ before the first slash after the host ends user information. In //bob:pw@host/a
    // the part from bob through the @ is cut, leaving //host/a; in //host/a@b the @ belongs to the
    // path and stays.
    const size_t at = text.find('@', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        text.erase(start, at + 1 - start);
    }
    return CText(text.c_str());
}

// Waits until the live clients, the waiting one among them, are fewer than the limit: the
// client refuses at the limit itself, so a count equal to it would only be refused again. False
// when no room came.
bool WaitForRoom(TServerContext* context) {
    for (int check = 0; check < kRoomChecks; ++check) {
        // The limit is read again on each check, so the comparison follows the setting during the
        // wait. Without a context it is 0, no count is below that, and the wait runs out. True
        // reserves nothing: another client may take the room first, so the caller's second try can
        // still be refused.
        const uint32_t limit = context != nullptr ? context->GetUrlThreadLimit() : 0;
        if (HttpClient::GetLiveCount() < limit) {
            return true;
        }
        std::this_thread::sleep_for(kRoomPause);
    }
    return false;
}

// The base inserted after the head tag, its characters safe inside the attribute.
void InsertBase(CText* page, const CText& base) {
    if (base.IsEmpty()) {
        return;
    }
    std::string text(page->GetString(), page->GetCharCount());
    // The search is for the bare tag in all capitals or all small letters. A head tag with
    // attributes or in mixed case is not matched, and the page is then left as it was.
    size_t at = text.find("<HEAD>");
    if (at == std::string::npos) {
        at = text.find("<head>");
    }
    if (at == std::string::npos) {
        return;
    }
    std::string href;
    // The value goes between double quotes, so a quote in the base would end the attribute early.
    // An ampersand is passed through unchanged.
    for (const char c : std::string(TextOrEmpty(base))) {
        href += c == '"' ? "&quot;" : c == '<' ? "&lt;" : std::string(1, c);
    }
    if (href.empty() || href.back() != '/') {
        href += '/';
    }
    // Both spellings of the tag are 6 characters long, so at + 6 is the place right behind it
    // whichever was found.
    text.insert(at + 6, "\n<BASE HREF=\"" + href + "\">\n");
    page->AssignBytes(text.data(), static_cast<uint32_t>(text.size()));
}

// One https exchange through the platform's internet layer.
class WinInetRequest {
public:
    // The texts are copied into members, so the pointers handed to the internet layer stay valid
    // while the object lives. An empty port becomes 0, which leaves the choice of port to that
    // layer.
    WinInetRequest(const CText& body, const CText& host, const CText& path, const CText& port,
                   const CText& userAgent, const CText& userName, const CText& password,
                   bool getFlag)
        : verb_(getFlag ? "GET" : "POST"),
          body_(body),
          path_(path),
          host_(host),
          userAgent_(userAgent),
          userName_(userName),
          password_(password),
          port_(static_cast<INTERNET_PORT>(port.IsEmpty() ? 0 : port.ToUInt())) {}
    ~WinInetRequest() { CloseHandles(); }
    // The object owns three raw handles; a copy would close the same ones a second time.
    WinInetRequest(const WinInetRequest&) = delete;
    WinInetRequest& operator=(const WinInetRequest&) = delete;

    // 0 sent; -4 no session or connection; -5 no request; -2 the send failed.
    int32_t Send(TServerContext* context) {
        // The three handles build on each other: session, then connection, then request. Send
        // overwrites them without closing earlier ones, so one object serves one exchange. After a
        // failure the handles opened so far stay set for CloseHandles.
        internet_ =
            InternetOpenA(Optional(userAgent_), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        if (internet_ == nullptr) {
            return -4;
        }
        // The options are set on the session before the connection is opened from it, so that the
        // connection starts out with them.
        ApplySettings(context);
        connection_ =
            InternetConnectA(internet_, Optional(host_), port_, Optional(userName_),
                             Optional(password_), INTERNET_SERVICE_HTTP, INTERNET_FLAG_SECURE, 0);
        if (connection_ == nullptr) {
            return -4;
        }
        // The certificate must name the host: no flag here lets a wrong name through.
        request_ = HttpOpenRequestA(connection_, TextOrEmpty(verb_), Optional(path_), "HTTP/1.0",
                                    "", nullptr, kHttpsRequestFlags, 0);
        if (request_ == nullptr) {
            return -5;
        }
        void* body = body_.IsEmpty() ? nullptr : body_.GetString();
        return HttpSendRequestA(request_, nullptr, 0, body, body_.GetCharCount()) ? 0 : -2;
    }

    // The body, or with detailed the serialised document; 0, or -3 when reading failed.
    int32_t ReadResponse(CText* out, bool detailed, uint32_t readLimit) {
        std::string body;
        // Call this only after Send returned 0, since it reads from request_. On -3 from the loop,
        // out has not been touched.
        std::vector<char> chunk(kReadChunk + 1);
        for (;;) {
            DWORD read = 0;
            if (!InternetReadFile(request_, chunk.data(), kReadChunk, &read)) {
                return -3;
            }
            // A successful read of 0 bytes is how the layer marks the end of the body.
            if (read == 0) {
                break;
            }
            // Tested before appending, so the body never grows past the limit. With a limit of 100
            // and 90 bytes held, a read of 10 is kept and one of 11 fails the whole response.
            // Headers are not counted.
            if (body.size() + read > readLimit) {
                return -3;
            }
            body.append(chunk.data(), read);
        }
        if (!detailed) {
            out->AssignBytes(body.data(), static_cast<uint32_t>(body.size()));
            return 0;
        }
        std::vector<char> headers(kRawHeaderRoom);
        DWORD length = kRawHeaderRoom;
        std::string response = body;
        // The raw headers come with their closing blank line, so headers plus body read as one
        // HTTP message. If the query fails, for instance because the headers exceed the buffer,
        // the document is built from the body alone.
        if (HttpQueryInfoA(request_, HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &length,
                           nullptr)) {
            response = std::string(headers.data(), length) + body;
        }
        return WriteResponseDocument(response, out) ? 0 : -3;
    }

    // Closes from the innermost handle outwards. Each one is set to null afterwards, so the
    // destructor can run this again after FetchUrl has called it.
    void CloseHandles() {
        for (HINTERNET* handle : {&request_, &connection_, &internet_}) {
            if (*handle != nullptr) {
                InternetCloseHandle(*handle);
                *handle = nullptr;
            }
        }
    }

private:
    // Null tells the internet layer that a value was not given, which is different from an empty
    // one. The pointer belongs to the text passed in and must not outlive it.
    static const char* Optional(const CText& text) {
        return text.IsEmpty() ? nullptr : text.GetString();
    }

    void ApplySettings(TServerContext* context) {
        if (context == nullptr) {
            return;
        }
        // The layer counts timeouts in milliseconds; the settings are multiplied by 1000 to match.
        DWORD connect = context->GetUrlConnectTimeout() * 1000;
        DWORD receive = context->GetUrlReadTimeout() * 1000;
        DWORD cap = context->GetUrlReadLimit();
        InternetSetOptionA(internet_, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
        InternetSetOptionA(internet_, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
        InternetSetOptionA(internet_, INTERNET_OPTION_CORVANE_MAX_RESPONSE, &cap, sizeof cap);
        CText trusted;
        context->GetUrlTrustedCAFile(&trusted);
        // With no file named, the option is not set at all and the layer keeps its own default.
        if (!trusted.IsEmpty()) {
            InternetSetOptionA(internet_, INTERNET_OPTION_CORVANE_CA_FILE, trusted.GetString(),
                               trusted.GetCharCount());
        }
    }

    CText verb_;
    CText body_;
    CText path_;
    CText host_;
    CText userAgent_;
    CText userName_;
    CText password_;
    INTERNET_PORT port_;
    HINTERNET internet_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
};

}  // namespace

CText TQueryThread::FetchUrl(const CText& url, const CText& base, const CText& userAgent,
                             const CText& from, const CText& userName, const CText& password,
                             bool getFlag, const CText& body, bool waitForResult, bool detailed) {
    // result starts as the URL to show, and the failure branches append their message to it.
    // Success replaces it with the page, and a fetch that does not wait clears it. The caller
    // therefore gets page and error text through the same return value.
    CText result = UrlForMessages(url);
    std::string writable(TextOrEmpty(url));
    CText defaultAgent;
    CText defaultFrom;
    if (serverContext_ != nullptr) {
        serverContext_->GetClientIdentity(this, &defaultAgent, &defaultFrom);
    }
    HttpClient client(serverContext_ != nullptr ? serverContext_->GetUrlThreadLimit() : 0);
    client.SetServerContext(serverContext_);
    // Each return below must be preceded by OnEndWait; a new early return needs its own call.
    OnBeginWait();
    // The scheme is read while the text is still whole, before SplitUrl gets the buffer for
    // writing. For the same reason SplitUrl works on a copy and not on url.
    const int32_t scheme = GetUrlScheme(writable.c_str());
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    char* urlUser = nullptr;
    char* urlPassword = nullptr;
    if (SplitUrl(writable.data(), &host, &port, &path, &urlUser, &urlPassword) != 0) {
        result.AppendString(": malformed URL");
        OnEndWait();
        return result;
    }
    // User information in the URL replaces both arguments together. If the URL names a user but no
    // password, the password is empty; the password argument is not mixed with the URL's user.
    const bool hasUserInfo = urlUser != nullptr;
    const CText user = hasUserInfo ? CText(urlUser) : userName;
    const CText secret = hasUserInfo ? CText(urlPassword != nullptr ? urlPassword : "") : password;

    if (scheme == 1) {
        // Only what the caller gave: the server's defaults are for the plain road.
        WinInetRequest request(body, CText(host), CText(path != nullptr ? path : ""),
                               CText(port != nullptr ? port : ""), userAgent, user, secret,
                               getFlag);
        if (request.Send(serverContext_) != 0) {
            result.AppendString(
                ": unable to send data: An SSL Connection could not be established");
        } else if (!waitForResult) {
            result.Clear();
        } else {
            // The page is read into a separate text so that result still holds the URL if reading
            // fails and the message has to follow it.
            CText read;
            const uint32_t limit = serverContext_ != nullptr ? serverContext_->GetUrlReadLimit()
                                                             : TServerContext::kDefaultUrlReadLimit;
            if (request.ReadResponse(&read, detailed, limit) != 0) {
                result.AppendString(
                    ": unable to receive data: There was a problem receiving data via the SSL "
                    "Connection");
            } else {
                result = read;
                InsertBase(&result, base);
            }
        }
        request.CloseHandles();
        OnEndWait();
        return result;
    }

    const CText& agent = !userAgent.IsEmpty() ? userAgent : defaultAgent;
    const CText& sender = !from.IsEmpty() ? from : defaultFrom;
    // Held in a lambda because the same request may have to go out twice. A missing port means 80
    // and a missing path means the root.
    auto send = [&] {
        return client.SendRequest(host, port != nullptr ? port : "80", path != nullptr ? path : "/",
                                  TextOrEmpty(agent), TextOrEmpty(sender), TextOrEmpty(user),
                                  TextOrEmpty(secret), getFlag, TextOrEmpty(body));
    };
    // Running into the client limit is also reported as a request error, with the text built so
    // far. For other codes the system's message for errno completes the text.
    auto fail = [&](const char* what, int32_t code) {
        result.AppendString(what);
        if (code == kHttpLimitReached) {
            ReportError(kHttpLimitReached, &result);
        } else {
            result.AppendString(std::strerror(errno));
        }
    };
    int32_t code = send();
    // One retry at most, and only for a refusal at the limit. If no room came, code keeps the
    // refusal and the failure branch below handles it.
    if (code == kHttpLimitReached && WaitForRoom(serverContext_)) {
        code = send();
    }
    if (code < 0) {
        fail(": unable to send data: ", code);
    } else if (!waitForResult) {
        result.Clear();
    } else {
        CText read;
        code = client.ReadResponse(&read, 0, detailed);
        // Reading can be refused at the limit too and gets the same single retry.
        if (code == kHttpLimitReached && WaitForRoom(serverContext_)) {
            code = client.ReadResponse(&read, 0, detailed);
        }
        if (code < 0) {
            fail(": unable to receive data: ", code);
        } else {
            result = read;
            InsertBase(&result, base);
        }
    }
    OnEndWait();
    return result;
}
