#include "studio/dbeditors/core/results_rules.h"

namespace corvane::dbeditors {

std::string StartRowForPage(const std::string& stored) {
    const char* const blanks = " \t\r\n\v\f";
    const size_t first = stored.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "1";
    const std::string text = stored.substr(first, stored.find_last_not_of(blanks) - first + 1);
    if (text.find_first_not_of('0') == std::string::npos)
        return "1";
    return text;
}

}  // namespace corvane::dbeditors
