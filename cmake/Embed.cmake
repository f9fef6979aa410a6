# Turns a file into a header holding its bytes as `kLayout`, a std::string_view.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=kLayout -P Embed.cmake
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Made by the build from ${source}; edit that file, not this one.
#pragma once
#include <string_view>
namespace {
constexpr char ${NAME}Bytes[] = {
    ${bytes}'\\0'};
constexpr std::string_view ${NAME}(${NAME}Bytes, ${size});
}  // namespace
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
