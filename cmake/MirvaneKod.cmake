# Settings for the project's own targets: warnings are errors here, never on
# third-party code.
function(mirvane_kod hedef)
    if(MSVC)
        target_compile_options(${hedef} PRIVATE /W4 /WX /utf-8 /permissive-)
    elseif(MIRVANE_FUZZ)
        # clang warns about other things than GCC; the GCC build keeps -Werror.
        target_compile_options(${hedef} PRIVATE -Wall -Wextra)
    else()
        target_compile_options(${hedef} PRIVATE -Wall -Wextra -Werror)
    endif()
endfunction()
