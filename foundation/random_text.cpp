/*
 * Builds random text by filling a byte buffer from the kernel, then mapping bytes onto the
 * alphabet.
 */
#include "foundation/random_text.h"

#include <sys/random.h>

#include <vector>

bool RandomText(std::string* out, size_t length, std::string_view alphabet) {
    std::vector<unsigned char> bytes(length);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the loop continues behind those received.
    while (got < length) {
        const ssize_t n = getrandom(bytes.data() + got, length - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    out->clear();
    for (unsigned char byte : bytes) {
        out->push_back(alphabet[byte % alphabet.size()]);
    }
    return true;
}
