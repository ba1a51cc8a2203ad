# Writes a C++ source that holds a file's bytes: cmake -DINPUT=<file> -DOUTPUT=<source> -P this.
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Made by the build from ${INPUT}; not edited by hand.
#include <string_view>

namespace beanlink {

namespace {
const char kArchive[] = {
    ${bytes}0};
}  // namespace

std::string_view EmbeddedSupportArchive() {
    return std::string_view(kArchive, ${size});
}

}  // namespace beanlink
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
