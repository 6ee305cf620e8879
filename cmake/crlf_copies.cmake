# SPDX-License-Identifier: MIT
# Copies each of TEXTS into OUTPUT_DIR with CR LF line ends, as Windows
# editors expect; a text that has them already keeps them as they are.
# Usage: cmake -DOUTPUT_DIR=DIR "-DTEXTS=FILE;..." -P crlf_copies.cmake
file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(text IN LISTS TEXTS)
    get_filename_component(name ${text} NAME)
    file(READ ${text} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${OUTPUT_DIR}/${name} "${content}")
endforeach()
