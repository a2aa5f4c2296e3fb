# Writes the bytes of INPUT as a char array, so any content (quotes, NULs,
# non-ASCII) embeds exactly.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
file(WRITE "${OUTPUT}"
"#include <string_view>\n"
"namespace trellis::embedded {\n"
"static constexpr char kData[] = {${body} '\\0'};\n"
"std::string_view ${SYMBOL}() { return {kData, ${size}}; }\n"
"}\n")
