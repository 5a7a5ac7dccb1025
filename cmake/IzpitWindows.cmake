# What a Windows program of the project needs beyond its code.
# izpit_windows_program(TARGET [WINDOW]): Qt's Bulgarian texts (from the host's Qt translations,
# which are the same files on every system) in its resources, since a statically linked Qt has no
# translations folder on the student's machine; WINDOW: a program with a window and no console.
function(izpit_windows_program target)
    cmake_parse_arguments(W "WINDOW" "" "" ${ARGN})
    if(NOT WIN32)
        return()
    endif()
    find_file(IZPIT_QTBASE_BG qtbase_bg.qm PATHS /usr/share/qt6/translations
              NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
    qt_add_resources(${target} ${target}_i18n PREFIX /i18n BASE /usr/share/qt6/translations
                     FILES ${IZPIT_QTBASE_BG})
    if(W_WINDOW)
        set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    endif()
endfunction()
