# Debian packages (cpack -G DEB): izpit-<code>, the program with the test built in, named after
# the test's code so that several tests install side by side, and izpit-tools, the teacher's
# tools with the base program izpit-pack copies.

# Directories as Debian wants them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(${CMAKE_CURRENT_LIST_DIR}/IzpitTestIdentity.cmake)
izpit_test_identity("${IZPIT_CONTENT}/test.toml" IZPIT_TEST_CODE IZPIT_TEST_THEME)
string(TOUPPER "${IZPIT_TEST_CODE}" IZPIT_TEST_CODE)
string(TOLOWER "${IZPIT_TEST_CODE}" code_lower)
# Debian package names: lower-case letters, digits, + - . only.
string(REGEX REPLACE "[^a-z0-9+.-]" "-" code_lower "${code_lower}")
set(IZPIT_TEST_PROGRAM "izpit-${code_lower}")

set(pkg_dir ${CMAKE_SOURCE_DIR}/packaging)
set(out ${CMAKE_BINARY_DIR}/packaging)
string(TIMESTAMP IZPIT_BUILD_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)

# The test program: a stripped copy of izpit under its own name.
install(PROGRAMS $<TARGET_FILE:izpit> DESTINATION bin RENAME ${IZPIT_TEST_PROGRAM} COMPONENT test)
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${IZPIT_TEST_PROGRAM}\")
endif()" COMPONENT test)
# The lab's sender module, in the package's own folder so that tests install side by side.
if(TARGET izpit-lab)
    install(TARGETS izpit-lab LIBRARY DESTINATION lib/${IZPIT_TEST_PROGRAM} COMPONENT test)
endif()
configure_file(${pkg_dir}/izpit-test.desktop.in ${out}/${IZPIT_TEST_PROGRAM}.desktop @ONLY)
install(FILES ${out}/${IZPIT_TEST_PROGRAM}.desktop DESTINATION share/applications COMPONENT test)
install(FILES ${pkg_dir}/izpit.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${IZPIT_TEST_PROGRAM}.svg COMPONENT test)

# The window entries and icons of the tools that have a window.
foreach(tool izpit-results izpit-editor)
    install(FILES ${pkg_dir}/${tool}.desktop DESTINATION share/applications COMPONENT tools)
    install(FILES ${pkg_dir}/izpit.svg DESTINATION share/icons/hicolor/scalable/apps
            RENAME ${tool}.svg COMPONENT tools)
endforeach()
# The machine check of izpit-setup, in a terminal, for the lab's technician.
install(FILES ${pkg_dir}/izpit-check.desktop DESTINATION share/applications COMPONENT tools)
install(FILES ${pkg_dir}/izpit.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME izpit-check.svg COMPONENT tools)

# Man pages and the files Debian wants in /usr/share/doc/<package>, compressed as policy asks.
function(izpit_gzip_install src name dest component)
    add_custom_command(OUTPUT ${out}/${name}.gz
        COMMAND gzip -9nc "${src}" > "${out}/${name}.gz"
        DEPENDS "${src}" VERBATIM)
    list(APPEND IZPIT_GZ_FILES ${out}/${name}.gz)
    set(IZPIT_GZ_FILES ${IZPIT_GZ_FILES} PARENT_SCOPE)
    install(FILES ${out}/${name}.gz DESTINATION ${dest} COMPONENT ${component})
endfunction()

configure_file(${pkg_dir}/man/izpit-test.1.in ${out}/${IZPIT_TEST_PROGRAM}.1 @ONLY)
izpit_gzip_install(${out}/${IZPIT_TEST_PROGRAM}.1 ${IZPIT_TEST_PROGRAM}.1 share/man/man1 test)
foreach(tool izpit-setup izpit-content izpit-results izpit-pack izpit-editor)
    izpit_gzip_install(${pkg_dir}/man/${tool}.1 ${tool}.1 share/man/man1 tools)
endforeach()
foreach(comp test tools)
    if(comp STREQUAL "test")
        set(IZPIT_PACKAGE ${IZPIT_TEST_PROGRAM})
    else()
        set(IZPIT_PACKAGE izpit-tools)
    endif()
    configure_file(${pkg_dir}/changelog.in ${out}/${comp}/changelog @ONLY)
    izpit_gzip_install(${out}/${comp}/changelog ${comp}/changelog share/doc/${IZPIT_PACKAGE} ${comp})
    install(FILES ${pkg_dir}/copyright DESTINATION share/doc/${IZPIT_PACKAGE} COMPONENT ${comp})
endforeach()
add_custom_target(izpit_package_files ALL DEPENDS ${IZPIT_GZ_FILES})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME izpit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Izpit <izpit@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL test tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The designed font is "Times New Roman": Liberation Serif stands in for it; both have Cyrillic.
set(fonts "fonts-liberation | fonts-dejavu-core")
set(CPACK_DEBIAN_TEST_PACKAGE_NAME ${IZPIT_TEST_PROGRAM})
set(CPACK_DEBIAN_TEST_PACKAGE_DEPENDS ${fonts})
set(CPACK_DEBIAN_TEST_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_COMPONENT_TEST_DESCRIPTION
    "multiple-choice test ${IZPIT_TEST_CODE} (${IZPIT_TEST_THEME}) for one student at a time
Izpit gives one student at a time a training or evaluation test with shuffled
questions and options, hints, time limits and a result file. This package holds
the program ${IZPIT_TEST_PROGRAM} with the test ${IZPIT_TEST_CODE} built in; it reads
its configuration from a folder named TEST. The texts are Bulgarian.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME izpit-tools)
# izpit-results' lab store: Qt loads its SQL drivers as plugins, which the library scan misses.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${fonts}, libqt6sql6-sqlite")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "teacher's tools for Izpit multiple-choice tests
izpit-editor writes, checks and previews a test in a window, izpit-setup writes
and shows the configuration of a test, izpit-content checks a test source and
imports, exports and prints question banks, izpit-pack builds a test source
into a program of its own without a compiler, and izpit-results reads the
result files into tables, charts and a report. The base program izpit-pack
copies is included.")
include(CPack)
