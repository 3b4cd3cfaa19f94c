# Warnings and sanitizers apply to the project's own targets only; call
# zarnik_target_defaults(target) on each of them.

if(ZARNIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings stop the build in scripts/test and CI (ZARNIK_WERROR=ON); a
# packager's build on another compiler is not stopped by a warning new to it.
option(ZARNIK_WERROR "Treat warnings as errors" OFF)

function(zarnik_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZARNIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports -Wrestrict falsely inside the standard library's
  # std::string concatenation at -O3 (Release); that release alone is silenced.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(ZARNIK_SANITIZE)
    # With the sanitizers' instrumentation GCC 12 reports maybe-uninitialized
    # falsely inside Qt's and the standard library's inline code.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

include(GoogleTest)

# Every test runs through private_home.sh on a HOME and XDG folders of its
# own, made fresh for each run under build/test-homes/. Every test but the
# long ones (NOT_QUICK: the power-cut sweep, pictures under Xvfb) carries the
# label "quick", so `ctest -L quick` is the loop to run while working.
set(ZARNIK_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)

# zarnik_add_test(name [COMMAND program args...] [TIMEOUT seconds] [NOT_QUICK]
#                 [XVFB screen] [EACH_CASE])
# Without COMMAND the test runs the target of the same name. XVFB runs it on a
# private X display of that screen size ("1600x1200x24") with the xcb
# platform; otherwise it runs with no display. EACH_CASE runs every
# GoogleTest case of the target in a process of its own, found by test
# discovery when CTest starts.
function(zarnik_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NOT_QUICK;EACH_CASE" "TIMEOUT;XVFB" "COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(launcher ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/private_home.sh ${ZARNIK_TEST_HOMES}/${name})
  # The maker's service on a closed port of this machine: screens that reach it
  # by themselves (the home screen's update checks) stay on loopback.
  set(environment "ZARNIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "ZARNIK_SITE_ROOT=http://127.0.0.1:9")
  if(arg_XVFB)
    list(APPEND launcher xvfb-run -a -s "-screen 0 ${arg_XVFB}")
    # The X11 stack (D-Bus, ICU, GL, plugins unloaded at exit) leaves
    # allocations of its own at exit, which no suppression can name, so leak
    # checking is off there; address checks stay on.
    list(APPEND environment QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0)
  else()
    list(APPEND environment QT_QPA_PLATFORM=offscreen)
  endif()
  set(labels)
  if(NOT arg_NOT_QUICK)
    set(labels quick)
  endif()

  if(arg_EACH_CASE)
    # Discovered tests take their properties through a generated script that
    # cannot carry a list, so their environment comes through the launcher.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${launcher} env ${environment})
    set(properties TIMEOUT ${arg_TIMEOUT})
    if(labels)
      list(APPEND properties LABELS ${labels})
    endif()
    gtest_discover_tests(${name} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
    return()
  endif()

  if(NOT arg_COMMAND)
    set(arg_COMMAND $<TARGET_FILE:${name}>)
  endif()
  add_test(NAME ${name} COMMAND ${launcher} ${arg_COMMAND})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${environment})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(labels)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${labels})
  endif()
endfunction()
