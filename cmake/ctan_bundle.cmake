# SPDX-License-Identifier: MIT
# Makes the CTAN bundle in BINARY_DIR: kalmunex.tds.zip, a TeX tree as TDS
# lays it out, which drops into a texmf folder as it is, and kalmunex.zip,
# the upload: the folder kalmunex/ with every file side by side, and the TDS
# zip beside that folder.
# Usage: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DVERSION=... -DCPACK=...
#   -DMANDOC=... "-DTEX_FILES=..." "-DTEX_FOLDERS=..." "-DEXAMPLES=..."
#   -P ctan_bundle.cmake
set(stage ${BINARY_DIR}/ctan)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/tds ${stage}/flat/kalmunex ${stage}/man)

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
# Puts FILE into the TDS tree's FOLDER and into the flat folder.
function(ship file folder)
    file(COPY ${file} DESTINATION ${stage}/tds/${folder})
    file(COPY ${file} DESTINATION ${stage}/flat/kalmunex)
endfunction()

# The source tarball, and the manual pages with the rules' place in any tree.
run(${CPACK} --config ${BINARY_DIR}/CPackSourceConfig.cmake -B ${stage}/source)
file(GLOB tarball ${stage}/source/*.tar.gz)
set(KALMUNEX_RULES TEXMF/scripts/kalmunex/kalmunex.latexmkrc)
configure_file(${SOURCE_DIR}/doc/kalmunex.1.in ${stage}/man/kalmunex.1 @ONLY)
configure_file(${SOURCE_DIR}/doc/kalm2e.1 ${stage}/man/kalm2e.1 COPYONLY)
foreach(page kalmunex kalm2e)
    run(${MANDOC} -T pdf ${stage}/man/${page}.1 OUTPUT_FILE ${stage}/man/${page}.man1.pdf)
endforeach()

foreach(file folder IN ZIP_LISTS TEX_FILES TEX_FOLDERS)
    ship(${file} ${folder})
endforeach()
foreach(script kalm2e kalm2e.cmd)
    ship(${SOURCE_DIR}/chain/${script} scripts/kalmunex)
endforeach()
foreach(doc README.md LICENSE doc/kalmunex.tex ${EXAMPLES})
    ship(${SOURCE_DIR}/${doc} doc/latex/kalmunex)
endforeach()
ship(${BINARY_DIR}/doc/kalmunex.pdf doc/latex/kalmunex)
foreach(page kalmunex.1 kalm2e.1 kalmunex.man1.pdf kalm2e.man1.pdf)
    ship(${stage}/man/${page} doc/man/man1)
endforeach()
ship(${tarball} source/latex/kalmunex)

file(GLOB top_folders RELATIVE ${stage}/tds ${stage}/tds/*)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${stage}/flat/kalmunex.tds.zip --format=zip
        ${top_folders}
    WORKING_DIRECTORY ${stage}/tds COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${BINARY_DIR}/kalmunex.zip --format=zip
        kalmunex kalmunex.tds.zip
    WORKING_DIRECTORY ${stage}/flat COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${stage}/flat/kalmunex.tds.zip DESTINATION ${BINARY_DIR})
message(STATUS "Made ${BINARY_DIR}/kalmunex.zip and ${BINARY_DIR}/kalmunex.tds.zip")
