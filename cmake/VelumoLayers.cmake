# The layers, read from tools/layers/layers.txt (the one place they are written), bottom up:
#   VELUMO_LAYERS           their folders
#   VELUMO_LAYER_LIBRARIES  their libraries, in the same order
#   VELUMO_LAYER_QT         "qt" or "no-qt" for each
# and for each library, VELUMO_LAYER_FOLDERS_<library>: the folders whose headers it offers.
# The header filter that clang-tidy takes is written from the same list into the build folder
# (clang-tidy-header-filter.txt), for scripts/check-tree and scripts/check-changed.
set(VELUMO_LAYER_LIST "${CMAKE_CURRENT_LIST_DIR}/../tools/layers/layers.txt")
cmake_path(NORMAL_PATH VELUMO_LAYER_LIST)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VELUMO_LAYER_LIST}")

set(VELUMO_LAYERS)
set(VELUMO_LAYER_LIBRARIES)
set(VELUMO_LAYER_QT)
set(velumo_header_folders)
file(STRINGS "${VELUMO_LAYER_LIST}" velumo_layer_rows REGEX "^[^#]")
foreach(row IN LISTS velumo_layer_rows)
    string(REGEX MATCHALL "[^ \t]+" fields "${row}")
    list(LENGTH fields count)
    if(count EQUAL 0)
        continue()
    endif()
    list(POP_FRONT fields folder library qt)
    if(NOT qt MATCHES "^(no-)?qt$")
        message(FATAL_ERROR "${VELUMO_LAYER_LIST}: the row of ${folder} says neither qt nor no-qt")
    endif()
    list(APPEND VELUMO_LAYERS "${folder}")
    list(APPEND VELUMO_LAYER_LIBRARIES "${library}")
    list(APPEND VELUMO_LAYER_QT "${qt}")
    set(VELUMO_LAYER_FOLDERS_${library} "${folder}" ${fields})
    list(APPEND velumo_header_folders "${folder}" ${fields})
endforeach()

# The headers clang-tidy reports on: the layers' own, and the ones the tests share.
list(APPEND velumo_header_folders tests/support)
list(JOIN velumo_header_folders "|" velumo_header_alternatives)
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/clang-tidy-header-filter.txt"
     CONTENT "^.*/(${velumo_header_alternatives})/[^/]*\\.h$\n")

# velumo_layer(<library>)
# Makes <library> the library of its layer: its include path holds the headers of the layer's
# folders as the list gives them (see velumo_layer_headers).
function(velumo_layer library)
    if(NOT library IN_LIST VELUMO_LAYER_LIBRARIES)
        message(FATAL_ERROR "${library} is the library of no layer in ${VELUMO_LAYER_LIST}")
    endif()
    velumo_layer_headers(${library} ${VELUMO_LAYER_FOLDERS_${library}})
endfunction()

# Fails the configure when a layer's library links the library of a layer after its own, or when a
# layer that this build needs has no library. Called once every folder is added.
function(velumo_check_layer_links)
    foreach(library qt IN ZIP_LISTS VELUMO_LAYER_LIBRARIES VELUMO_LAYER_QT)
        list(FIND VELUMO_LAYER_LIBRARIES ${library} rank)
        if(NOT TARGET ${library})
            if(qt STREQUAL "no-qt" OR VELUMO_BUILD_GUI)
                message(FATAL_ERROR "the layer list names ${library}, which no folder builds")
            endif()
            continue()
        endif()
        get_target_property(links ${library} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            list(FIND VELUMO_LAYER_LIBRARIES "${link}" linked_rank)
            if(linked_rank GREATER_EQUAL rank)
                message(FATAL_ERROR
                    "${library} links ${link}, whose layer is not before its own in ${VELUMO_LAYER_LIST}")
            endif()
        endforeach()
    endforeach()
endfunction()
