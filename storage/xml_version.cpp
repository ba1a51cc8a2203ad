#include "storage/xml_version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::string XmlVersionText(uint32_t version) {
    char text[16];
    std::snprintf(text, sizeof text, "%0#10x", version);
    return text;
}

bool ParseXmlVersion(const std::string& text, uint32_t& version) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(start, &end, 16);
    if (end == start || errno == ERANGE || value > 0xFFFFFFFFull)
        return false;
    // strtoull also takes a sign, which "%x" would apply as well; a negative version is no
    // version this reader knows.
    if (text.find('-') < size_t(end - start))
        return false;
    version = uint32_t(value);
    return true;
}
