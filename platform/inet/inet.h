#pragma once
// The Windows Internet calls of the engine's https fetch, on libcurl: a session handle
// (InternetOpenA), a connection to one server (InternetConnectA), a request on it
// (HttpOpenRequestA), sent with HttpSendRequestA and read back with InternetReadFile and
// HttpQueryInfoA. Only https is spoken; plain http goes through the engine's own client.
//
// HttpSendRequestA makes the whole exchange: it sends the request line, the headers and the
// body, and keeps the response in memory (up to the response cap) for the reads that follow.
// It fails when no response header block arrived; a failure after the headers (the connection
// dropped, the receive time-out, the cap) is reported by InternetReadFile once the part that
// did arrive has been read.
//
// Certificates: the chain is verified against the trusted CA file, or the system store when no
// file is set, and the certificate must name the host; INTERNET_FLAG_IGNORE_CERT_CN_INVALID
// skips only the host-name check. The user name and password given to InternetConnectA go out
// as Basic authorisation with the first request. No proxy, cache, cookie or redirection is ever
// used, and nothing is added to the request that the caller did not ask for beyond the Host,
// Content-Length and Authorization lines.
//
// Options are read when a handle is made: a connection takes the session's, a request its
// connection's, so a change reaches handles made after it.
//
// Errors: a failing call returns null or FALSE and sets the calling thread's last error of this
// layer, read with InternetGetLastError. (The system's GetLastError lives in the windowing
// library, which the engine does not link.)
//
// Thread-safety: the functions may be called from any thread; a handle is used by one thread at
// a time. A closed handle must not be used again; closing a session or a connection does not
// close the handles made from it.

#include "platform/win32/win_defs.h"

struct InternetHandle;
using HINTERNET = InternetHandle*;
using INTERNET_PORT = WORD;

constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200;

constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;

// Time-outs in milliseconds, a DWORD each. Defaults 30 s to connect (TCP and the TLS handshake)
// and 60 s without receiving a byte; 0 leaves no limit of this layer. The receive time-out is
// kept to whole seconds, rounded up.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
// Options of this layer alone, numbered from 0x10000, far above the system's own options, so
// that none can ever be taken for one of those.
//   CA_FILE: the PEM file of the certificates to trust, a text of `length` characters; it
//            replaces the system store. Null or empty: the system store.
//   MAX_RESPONSE: the most body bytes kept of one response, a DWORD; default 64 MiB.
constexpr DWORD INTERNET_OPTION_CORVANE_CA_FILE = 0x10001;
constexpr DWORD INTERNET_OPTION_CORVANE_MAX_RESPONSE = 0x10002;
constexpr DWORD kInternetDefaultMaxResponse = 64u * 1024 * 1024;

constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_BAD_OPTION_LENGTH = 12010;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_INVALID_QUERY_REQUEST = 12154;
constexpr DWORD ERROR_INTERNET_SECURE_FAILURE = 12175;

// The calling thread's last error of this layer.
DWORD InternetGetLastError();

// A session. accessType must be INTERNET_OPEN_TYPE_DIRECT; proxy and bypass are ignored. A null
// agent sends no User-Agent line. flags must be 0.
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR bypass, DWORD flags);
// A connection to host (a name or an address) on port (0: 443). service must be
// INTERNET_SERVICE_HTTP. A null user sends no authorisation; a null password is empty. Nothing
// goes on the network yet.
HINTERNET InternetConnectA(HINTERNET internet, LPCSTR host, INTERNET_PORT port, LPCSTR user,
                           LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context);
// A request: verb null = "GET", path null = "/", version "HTTP/1.0" or else HTTP/1.1, referrer
// null or "" = none, acceptTypes a null-ended list joined into one Accept line (null: none).
// INTERNET_FLAG_SECURE must be in the flags of the request or of its connection.
HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR path, LPCSTR version,
                           LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Sends the request: headers are extra header lines separated by CR LF (headersLength
// characters, or up to the NUL when it is 0xFFFFFFFF); optional is the body, sent as given.
// A request may be sent again; the earlier response is dropped.
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength);
// The next body bytes, at most toRead; *read is 0 at the end of the body.
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read);
// infoLevel HTTP_QUERY_RAW_HEADERS_CRLF only: the response's header block as it arrived (status
// line first, lines ended by CR LF, then an empty line), NUL-terminated; *bufferLength becomes
// its length without the NUL. Too small: FALSE, ERROR_INSUFFICIENT_BUFFER, *bufferLength = the
// length needed counting the NUL, nothing written. index is not used.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index);
BOOL InternetCloseHandle(HINTERNET handle);
// Sets one of the options above on a session, connection or request handle.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
