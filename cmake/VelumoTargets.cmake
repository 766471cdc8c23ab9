# Shared settings for Velumo's own targets: warnings (as errors when VELUMO_WERROR is on).
function(velumo_target_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(VELUMO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# velumo_layer_headers(<target> <folder>...)
# Lets `target` and everything that links it include the headers of <folder>... as
# "<folder>/name.h", and no others: each target's include path holds only the folders of its own
# layer, reached through links in the build tree, so a header of a layer above is not found unless
# the target links that layer. The source root itself is on no product target's include path.
function(velumo_layer_headers target)
    set(root "${PROJECT_BINARY_DIR}/layers/${target}")
    file(MAKE_DIRECTORY "${root}")
    foreach(folder IN LISTS ARGN)
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
