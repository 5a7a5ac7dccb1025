# Fails, naming the files, when a C++ file differs from what clang-format makes of it.
file(GLOB_RECURSE files LIST_DIRECTORIES false
    "${ROOT}/src/*.cpp" "${ROOT}/src/*.h" "${ROOT}/tests/*.cpp" "${ROOT}/tests/*.h"
    "${ROOT}/tools/*.cpp" "${ROOT}/tools/*.h" "${ROOT}/bench/*.cpp" "${ROOT}/bench/*.h"
    "${ROOT}/fuzz/*.cpp" "${ROOT}/fuzz/*.h")
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
    WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE report)
list(LENGTH files checked)
if(NOT rc EQUAL 0)
    # Each finding starts with "FILE:LINE:COLUMN: error:"; name each file once.
    string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error:" found "${report}")
    set(names "")
    foreach(f ${found})
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" f "${f}")
        file(RELATIVE_PATH rel ${ROOT} ${f})
        list(APPEND names ${rel})
    endforeach()
    list(REMOVE_DUPLICATES names)
    list(JOIN names "\n  " names)
    message(FATAL_ERROR "Not formatted (run clang-format -i on them):\n  ${names}")
endif()
message(STATUS "${checked} C++ files formatted")
