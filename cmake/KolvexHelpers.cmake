include(GoogleTest)

# kolvex_test(NAME SOURCES ... LIBS ... [WINDOWS] [KIND kind] [LOCK name]
#             [SUITES suite ...] [TIMEOUT s])
# One GoogleTest executable. Each of its cases is a CTest test of its own
# (NAME.Suite.Case, found by GoogleTest's discovery when ctest starts), labelled
# by KIND: unit (default), window (default with WINDOWS), sim (talks to
# converter-sim) or e2e; `ctest -L unit` runs the quick ones. The cases of one
# program never run at the same time (they were written to run one after the
# other, and some share files below the temporary folder); LOCK names a lock
# shared with other programs instead. SUITES names suites whose cases share
# nothing with the program's other suites: each takes a lock of its own
# (NAME.Suite), so a slow program's suites run side by side; every other suite
# keeps the program's lock. Under Wine each program stays one test, since
# listing its cases would start Wine once more per program.
# WINDOWS runs it on Qt's offscreen platform so widgets need no display; in the
# Windows build on the real windows platform, since under Wine the offscreen
# one neither activates nor hides a modal dialog (the Windows check gives Wine
# an X display).
function(kolvex_test name)
  cmake_parse_arguments(T "WINDOWS" "TIMEOUT;KIND;LOCK" "SOURCES;LIBS;SUITES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    KOLVEX_OUTPUT_DIR="${KOLVEX_OUTPUT_DIR}"
    KOLVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${KOLVEX_TEST_TIME_SCALE}")
  if(NOT T_KIND)
    if(T_WINDOWS)
      set(T_KIND window)
    else()
      set(T_KIND unit)
    endif()
  endif()
  if(NOT T_LOCK)
    set(T_LOCK ${name})
  endif()
  set(properties TIMEOUT ${T_TIMEOUT} LABELS ${T_KIND})
  if(T_WINDOWS AND WIN32)
    list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=windows")
  elseif(T_WINDOWS)
    list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties} RESOURCE_LOCK ${T_LOCK})
  else()
    math(EXPR listing_bound "60 * ${KOLVEX_TEST_TIME_SCALE}")
    set(others "")
    foreach(suite ${T_SUITES})
      gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT ${listing_bound} TEST_FILTER "${suite}.*"
        PROPERTIES ${properties} RESOURCE_LOCK ${name}.${suite})
      string(APPEND others ":${suite}.*")
    endforeach()
    if(others)
      string(SUBSTRING "${others}" 1 -1 others)
      set(others TEST_FILTER "-${others}")
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT ${listing_bound} ${others} PROPERTIES ${properties} RESOURCE_LOCK ${T_LOCK})
  endif()
endfunction()

# kolvex_benchmark(NAME SOURCES ... LIBS ...): built, never run by ctest.
function(kolvex_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  # Benchmarks reuse the tests' rigs.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    KOLVEX_OUTPUT_DIR="${KOLVEX_OUTPUT_DIR}"
    KOLVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# kolvex_windows_resources(TARGET ICON DESCRIPTION): on Windows the program
# carries its icon (ICON, a .ico of common/ui/program_icons) and version
# information (DESCRIPTION, the version and the maker, as Explorer shows them),
# and a manifest that lets it use paths longer than 260 characters (where the
# system allows). MSVC's linker merges a .manifest source; with other
# compilers the manifest is a resource too. Built with GCC, the program's
# debug information is kept beside the build (debug/NAME.exe.debug, which the
# program names), for crash reports: the installation ships it stripped.
function(kolvex_windows_resources target icon description)
  if(NOT WIN32)
    return()
  endif()
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" version_match "${KOLVEX_VERSION}")
  set(kolvex_rc_major ${CMAKE_MATCH_1})
  math(EXPR kolvex_rc_minor "${CMAKE_MATCH_2}") # 004 -> 4
  set(kolvex_rc_icon ${CMAKE_SOURCE_DIR}/common/ui/program_icons/${icon})
  set(kolvex_rc_description "${description}")
  get_target_property(kolvex_rc_name ${target} OUTPUT_NAME)
  if(NOT kolvex_rc_name)
    set(kolvex_rc_name ${target})
  endif()
  if(MSVC)
    set(kolvex_rc_manifest "")
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/long-paths.manifest)
  else()
    set(kolvex_rc_manifest "1 24 \"${CMAKE_SOURCE_DIR}/cmake/long-paths.manifest\"")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${kolvex_rc_icon}")
  if(NOT MSVC AND CMAKE_OBJCOPY)
    set(debug_dir ${CMAKE_BINARY_DIR}/debug)
    set(debug_file ${debug_dir}/${kolvex_rc_name}.exe.debug)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${debug_dir}
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
      COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# kolvex_not_under_wine(TEST REASON): a test that does not pass under Wine yet
# is built but not run in the Windows cross-check; the check lists it with
# REASON from not-under-wine.txt in the build folder, so none is left out silently.
function(kolvex_not_under_wine test reason)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set_tests_properties(${test} PROPERTIES DISABLED TRUE)
    file(APPEND ${CMAKE_BINARY_DIR}/not-under-wine.txt "${test}: ${reason}\n")
  endif()
endfunction()

# kolvex_cases_not_under_wine(TEST CASES REASON): the same for single cases of
# a GoogleTest program (CASES: Suite.Case names joined by ":").
function(kolvex_cases_not_under_wine test cases reason)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${cases}")
    file(APPEND ${CMAKE_BINARY_DIR}/not-under-wine.txt "${test} ${cases}: ${reason}\n")
  endif()
endfunction()
