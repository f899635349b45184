# Writes the resource-string table (IN, a TSV file) into a C++ source (OUT) as one raw string
# literal, so that the library carries the texts without reading any file at run time.
# Run as: cmake -DIN=<strings.tsv> -DOUT=<file.cpp> -P embed_strings.cmake
if(NOT IN OR NOT OUT)
    message(FATAL_ERROR "embed_strings.cmake needs -DIN=<tsv> and -DOUT=<cpp>")
endif()
file(READ "${IN}" content)
string(FIND "${content}" ")lxtsv\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${IN} contains the raw-string delimiter )lxtsv\"")
endif()
set(text "// Generated from platform/resources/strings.tsv at build time; do not edit.\n")
string(APPEND text "namespace lx::detail {\n")
string(APPEND text "extern const char kResourceStringsTsv[];\n")
string(APPEND text "const char kResourceStringsTsv[] = R\"lxtsv(${content})lxtsv\";\n")
string(APPEND text "} // namespace lx::detail\n")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
