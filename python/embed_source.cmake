# Writes the text of SOURCE into HEADER as the C++ array `VARIABLE` (bytes, then a NUL), for
# the module to run Python code kept in a real .py file: cmake -DSOURCE=.. -DHEADER=..
# -DVARIABLE=.. -P embed_source.cmake
file(READ "${SOURCE}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${SOURCE}" NAME)
file(WRITE "${HEADER}" "// Generated from ${name} at build time: do not edit.\n#pragma once\n\n"
     "inline constexpr char ${VARIABLE}[] = {\n    ${bytes}'\\0'};\n")
