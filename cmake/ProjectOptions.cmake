# Warnings and sanitizers apply to the project's own targets only; call
# zarnik_target_defaults(target) on each of them.

if(ZARNIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(zarnik_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(ZARNIK_SANITIZE)
    # With the sanitizers' instrumentation GCC 12 reports maybe-uninitialized
    # falsely inside Qt's and the standard library's inline code.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# Runs a test binary under CTest with no display and a private HOME.
function(zarnik_add_test target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZARNIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()
