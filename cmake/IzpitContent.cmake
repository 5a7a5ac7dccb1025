# izpit_embed_content(TARGET DIR): builds the test source in DIR into TARGET's resources under
# ":/content", after izpit-content has checked it; a faulty test fails the build.
function(izpit_embed_content target dir)
    get_filename_component(abs "${dir}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
    if(NOT EXISTS "${abs}/test.toml")
        message(FATAL_ERROR "No test.toml in ${abs}")
    endif()
    # Pictures whatever the letter case of their names (PIC.PNG as well as pic.png), as the
    # loader finds them.
    file(GLOB files CONFIGURE_DEPENDS "${abs}/*")
    list(FILTER files INCLUDE REGEX "/(test\\.toml|[^/]*\\.([jJ][pP][eE]?[gG]|[pP][nN][gG]))$")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_content.checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND izpit-content check "${abs}"
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS izpit-content ${files}
        COMMENT "Checking the test source ${abs}")
    add_custom_target(${target}_content_check DEPENDS ${stamp})
    qt_add_resources(${target} ${target}_content PREFIX /content BASE "${abs}" FILES ${files})
    add_dependencies(${target} ${target}_content_check)
endfunction()
