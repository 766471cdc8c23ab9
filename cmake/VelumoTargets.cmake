# Shared settings for Velumo's own targets: warnings (as errors when VELUMO_WERROR is on), and
# with VELUMO_CLAZY (the compiler being clazy) the clazy checks of VELUMO_CLAZY_CHECKS, whose
# findings are warnings like the compiler's.
function(velumo_target_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(VELUMO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(VELUMO_CLAZY)
        list(JOIN VELUMO_CLAZY_CHECKS "," checks)
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -plugin-arg-clazy -Xclang ${checks}")
    endif()
endfunction()

# velumo_clazy_checks(<file>)
# Appends the clazy checks that <file> names, one a line ("level1", "no-<check>"; "#" starts a
# comment), to VELUMO_CLAZY_CHECKS in the caller's folder and the folders it adds.
function(velumo_clazy_checks file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(STRINGS "${file}" rows REGEX "^[^#]")
    set(checks ${VELUMO_CLAZY_CHECKS})
    foreach(row IN LISTS rows)
        string(STRIP "${row}" check)
        if(check)
            list(APPEND checks "${check}")
        endif()
    endforeach()
    set(VELUMO_CLAZY_CHECKS ${checks} PARENT_SCOPE)
endfunction()

# velumo_layer_headers(<target> <folder>...)
# Lets `target` and everything that links it include the headers of <folder>... as
# "<folder>/name.h", and no others: each target's include path holds only the files of its own
# layer's folders, reached through links in the build tree. A folder's sub-folders are not linked,
# so "core/text/..." is found only through the target whose layer core/text is. The source root
# itself is on no product target's include path.
function(velumo_layer_headers target)
    set(root "${PROJECT_BINARY_DIR}/layers/${target}")
    # Made anew at every configure: no link to a header that is gone stays behind.
    file(REMOVE_RECURSE "${root}")
    foreach(folder IN LISTS ARGN)
        file(MAKE_DIRECTORY "${root}/${folder}")
        file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES false
             "${PROJECT_SOURCE_DIR}/${folder}/*.h")
        foreach(entry IN LISTS entries)
            get_filename_component(name "${entry}" NAME)
            file(CREATE_LINK "${entry}" "${root}/${folder}/${name}" SYMBOLIC)
        endforeach()
    endforeach()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
