# Shared settings for Velumo's own targets: warnings (as errors when VELUMO_WERROR is on).
function(velumo_target_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(VELUMO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
