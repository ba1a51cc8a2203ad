#include "studio/shell/core/studio_code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Restores the C library's character type locale when it goes.
class CtypeLocale {
public:
    CtypeLocale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {}
    ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

private:
    std::string saved_;
};

// The studio's code page stays single-byte under a UTF-8 locale too.
TEST(CodePageTest, TheStudiosCodePageIsSingleByteUnderAnyLocale) {
    CtypeLocale restore;
    for (const char* locale : {"C", "C.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, locale) == nullptr)
            continue;
        EXPECT_FALSE(IsMultibyteCodePage()) << locale;
    }
}

}  // namespace
