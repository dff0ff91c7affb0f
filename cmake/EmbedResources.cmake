# Writes OUTPUT, a C++ source defining std::string_view FUNCTION() that returns the bytes of
# INPUT. Run by korvane_embed_resources at build time.
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\n"
  "std::string_view ${FUNCTION}()\n{\n    static const char data[] = {${bytes}};\n"
  "    return std::string_view(data, sizeof data);\n}\n")
