# The package's name comes from the test's code: cases of test.toml as a teacher may write it,
# each read in a cmake process of its own (a missing code must stop the configure step).
# cmake -DROOT=<source> -DWORK=<folder> -P test_identity.cmake
cmake_minimum_required(VERSION 3.25)
if(DEFINED TOML)
    include(${ROOT}/cmake/IzpitTestIdentity.cmake)
    izpit_test_identity("${TOML}" code theme)
    message("code=[${code}] theme=[${theme}]")
    return()
endif()

set(cases
    "plain|[test]\ntheme = \"Дроби\"\ncode = \"drobi\"\n|code=[drobi] theme=[Дроби]"
    "indented, single quotes|[test]\n  theme='Т'\n\tcode\t=\t'abc' # the stem\n|code=[abc] theme=[Т]"
    "quoted key|[test]\n\"code\" = \"x-1\"\n|code=[x-1] theme=[]"
    "a question's key is not the test's|[test]\ncode = \"a\"\n[[question]]\ncode = \"b\"\ntheme = \"q\"\n|code=[a] theme=[]"
    "commented out|[test]\n# code = \"old\"\ncode = \"new\"\n|code=[new] theme=[]"
    "no code|[test]\ntheme = \"T\"\n[[question]]\ncode = \"b\"\n|no code in its [test] table"
    "empty code|[test]\ncode = \"\"\n|no code in its [test] table"
    "no file||no such file")
file(MAKE_DIRECTORY "${WORK}")
set(failed 0)
set(n 0)
foreach(c IN LISTS cases)
    string(REPLACE "|" ";" parts "${c}")
    list(GET parts 0 what)
    list(GET parts 1 text)
    list(GET parts 2 want)
    math(EXPR n "${n} + 1")
    set(toml "${WORK}/case${n}.toml")
    file(REMOVE "${toml}")
    if(NOT text STREQUAL "")
        string(REPLACE "\\n" "\n" text "${text}")
        string(REPLACE "\\t" "\t" text "${text}")
        string(REPLACE "\\\"" "\"" text "${text}")
        file(WRITE "${toml}" "${text}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -DTOML=${toml}
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
    string(REGEX REPLACE "[ \n]+" " " out "${out}")
    string(FIND "${out}" "${want}" at)
    if(at LESS 0 OR (want MATCHES "^code=" AND NOT rc EQUAL 0)
       OR (NOT want MATCHES "^code=" AND rc EQUAL 0))
        message("FAILED ${what}: wanted \"${want}\", got (exit ${rc}) ${out}")
        math(EXPR failed "${failed} + 1")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "${failed} of ${n} cases failed")
endif()
message("${n} cases read as the loader reads them")
