/*
 * Supplies the limits and timeouts that the URL fetch works with, taken from named system texts.
 * The four numeric getters share one strict decimal parser and differ only in the name and the
 * default they pass; the CA file is handed on as plain text. Nothing is stored here, so each call
 * asks GetSystemText again.
 */
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "engine/server_context.h"

namespace {

// The system value as a decimal number (values past 32 bits count as the most); the fallback
// for an empty value or one that is not wholly digits.
uint32_t ReadSystemNumber(TServerContext& context, const char* name, uint32_t fallback) {
    CText value = context.GetSystemText(name);
    value.TrimWhitespace(true);
    value.TrimWhitespace(false);
    if (value.IsEmpty()) {
        return fallback;
    }
    const char* text = value.GetString();
    // Checking for digits first keeps out signs, which strtoull would accept: "-1" would wrap to a
    // huge number. "10s" gives the fallback, not 10.
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return fallback;
        }
    }
    // strtoull sets errno on overflow but does not reset it on success, so an old ERANGE must be
    // cleared first.
    errno = 0;
    const unsigned long long number = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || number > std::numeric_limits<uint32_t>::max()) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(number);
}

}  // namespace

uint32_t TServerContext::GetUrlThreadLimit() {
    return ReadSystemNumber(*this, "urlThreadLimit", kDefaultUrlThreadLimit);
}

uint32_t TServerContext::GetUrlReadLimit() {
    return ReadSystemNumber(*this, "urlReadLimit", kDefaultUrlReadLimit);
}

uint32_t TServerContext::GetUrlConnectTimeout() {
    return ReadSystemNumber(*this, "urlConnectTimeout", kDefaultUrlConnectTimeout);
}

uint32_t TServerContext::GetUrlReadTimeout() {
    return ReadSystemNumber(*this, "urlReadTimeout", kDefaultUrlReadTimeout);
}

void TServerContext::GetUrlTrustedCAFile(CText* out) {
    out->AssignText(GetSystemText("urlTrustedCAFile"));
}
