# Host build: the firmware sources as a library, the firmware simulation, the tests, tools,
# benchmarks and (with clang and the sanitizer preset) the fuzz targets.
option(RC_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(RC_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(RC_SANITIZE)
  set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${SANITIZE_FLAGS})
  add_link_options(${SANITIZE_FLAGS})
endif()
if(RC_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Which comparisons are traced for the fuzzer. The base helpers' loops compare a count with a
  # length on every word or character, and the harnesses that check results compare their own
  # bookkeeping: tracing them teaches the fuzzer nothing and costs the targets much of their
  # speed. The format engine's comparisons are traced only in its own target (whose harness
  # turns input bytes into formats, and keeps its tracing), which builds a copy of print/ for it
  # (print_traced below); elsewhere they compare the characters of constant formats that no
  # input reaches. The path walkers compare every character of a text with the few that split it
  # into nodes ("(", ")", "/", ","), which every seed holds: tracing them cost the text target a
  # fifth of its speed, and its corpora reach the same lines of the library without. The keyword
  # lookup, the argument splitter and the scanners stay traced. Untraced code still has its edges
  # counted, and the sanitizers still check it.
  #
  # The image's differential target compares the builds' outcomes as texts, and the image's code
  # is not instrumented at all: its harness's comparisons are not traced either. The host build's
  # library, which runs the same code, gives the fuzzer its coverage.
  set(IMAGE_HARNESS_SOURCES
      ${PROJECT_SOURCE_DIR}/tests/support/ImageLibrary.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/ImageDifferential.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/GuardedBlock.cpp)
  file(GLOB UNTRACED_COMPARISONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/base/*.cpp
       ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
  list(APPEND UNTRACED_COMPARISONS ${IMAGE_HARNESS_SOURCES})
  list(APPEND UNTRACED_COMPARISONS ${PROJECT_SOURCE_DIR}/devicepath/PathText.cpp)
  list(REMOVE_ITEM UNTRACED_COMPARISONS ${PROJECT_SOURCE_DIR}/fuzz/format_engine.cpp)
  set_source_files_properties(${UNTRACED_COMPARISONS} PROPERTIES COMPILE_OPTIONS
                                                                 -fno-sanitize-coverage=trace-cmp)
  # The simulation of a boot (firmware tables, pool, variable store, HOB lists, the boot runner)
  # is not instrumented for coverage at all: the driver scenario target learns from the driver's
  # edges and its own, and the image's target from the library's. Instrumented, the simulation's loops and string
  # work made most of the features libFuzzer tracks on every run, and cost the target a third
  # of its speed.
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/sim/Firmware.cpp ${PROJECT_SOURCE_DIR}/sim/Boot.cpp
    ${PROJECT_SOURCE_DIR}/sim/VariableStore.cpp ${PROJECT_SOURCE_DIR}/sim/HobList.cpp
    ${PROJECT_SOURCE_DIR}/sim/Pool.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
  file(GLOB PRINT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/print/*.cpp)
  set_source_files_properties(
    ${PRINT_SOURCES}
    PROPERTIES COMPILE_OPTIONS
               "$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,print_traced>>:-fno-sanitize-coverage=trace-cmp>")
endif()

add_library(firmware STATIC ${FIRMWARE_SOURCES})
target_include_directories(firmware PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(firmware PRIVATE ${FIRMWARE_FLAGS} ${WARNING_FLAGS})
# The host's tools show node field names and keyword arguments; the image leaves them out.
target_compile_definitions(firmware PUBLIC DEVICEPATH_FIELD_NAMES=1)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)

# The firmware simulation that tests and tools run the driver against.
file(GLOB SIM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sim/*.cpp)
add_library(sim STATIC ${SIM_SOURCES})
target_link_libraries(sim PUBLIC firmware nlohmann_json::nlohmann_json utf8cpp)
target_compile_options(sim PRIVATE ${WARNING_FLAGS})

enable_testing()
include(GoogleTest)

# Shared test helpers, if any, live in tests/support.
file(GLOB TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
add_library(test_support STATIC ${TEST_SUPPORT_SOURCES})
target_link_libraries(test_support PUBLIC sim GTest::gtest GTest::gmock)
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(test_support PRIVATE ${WARNING_FLAGS})

# Each test case may run this long. A test that loops holds the run no longer than this, and
# `-DRC_TEST_TIMEOUT=N` changes it for a build tree (ctest --timeout cannot shorten a test's own
# TIMEOUT). The slowest case, under the sanitizers, takes a few seconds.
set(RC_TEST_TIMEOUT 60 CACHE STRING "Seconds a test case may run before ctest stops it")

# Registers the cases of a GoogleTest program with ctest, each with the timeout above and the
# source folder (RC_SOURCE_DIR) the tests find their inputs under. TEST_PREFIX and PROPERTIES are
# passed on.
function(discover_test_cases Target)
  cmake_parse_arguments(PARSE_ARGV 1 Arg "" "TEST_PREFIX" "PROPERTIES")
  gtest_discover_tests(
    ${Target}
    TEST_PREFIX "${Arg_TEST_PREFIX}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${RC_TEST_TIMEOUT} ENVIRONMENT "RC_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               ${Arg_PROPERTIES})
endfunction()

# The image build trees (build/efi and its second build, build/efi-second) that the image tests
# load and compare belong to another CMake project. This test brings them up to date
# (cmake/ImageTrees.cmake) before any test that needs them (those with FIXTURES_REQUIRED
# ImageTrees), so that ctest alone runs them on the image of the sources it was configured from.
add_test(NAME image_build_trees COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DJOBS=4
                                        -P ${PROJECT_SOURCE_DIR}/cmake/ImageTrees.cmake)
set_tests_properties(image_build_trees PROPERTIES FIXTURES_SETUP ImageTrees TIMEOUT 1800)

# One test program a folder of tests/: tests/<name>/*.cpp becomes <name>_tests. A folder's
# extra.cmake, when it has one, defines extra_tests(Target Folder Sources PropertiesVariable),
# called with the program, its folder and its sources: it adds what the folder needs beyond the
# program (sources, definitions, more tests) and sets PropertiesVariable, in the caller's scope,
# to the ctest properties its cases need besides the timeout.
file(GLOB TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*)
foreach(Dir ${TEST_DIRS})
  get_filename_component(Name ${Dir} NAME)
  file(GLOB Sources CONFIGURE_DEPENDS ${Dir}/*.cpp)
  if(NOT IS_DIRECTORY ${Dir} OR Name STREQUAL "support" OR NOT Sources)
    continue()
  endif()
  add_executable(${Name}_tests ${Sources})
  target_link_libraries(${Name}_tests PRIVATE test_support GTest::gtest_main)
  target_compile_options(${Name}_tests PRIVATE ${WARNING_FLAGS})
  set(CaseProperties "")
  if(EXISTS ${Dir}/extra.cmake)
    include(${Dir}/extra.cmake)
    extra_tests(${Name}_tests ${Dir} "${Sources}" CaseProperties)
  endif()
  discover_test_cases(${Name}_tests PROPERTIES ${CaseProperties})
endforeach()

# One program a folder of tools/: tools/<name>/*.cpp becomes bin/<name>. A folder's extra.cmake,
# when it has one, defines extra_tool(Target Folder), called with the program and its folder, and
# adds what the program needs beyond its sources.
file(GLOB TOOL_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/*)
foreach(Dir ${TOOL_DIRS})
  get_filename_component(Name ${Dir} NAME)
  file(GLOB Sources CONFIGURE_DEPENDS ${Dir}/*.cpp)
  if(NOT IS_DIRECTORY ${Dir} OR NOT Sources)
    continue()
  endif()
  add_executable(${Name} ${Sources})
  target_link_libraries(${Name} PRIVATE sim CLI11::CLI11)
  target_compile_options(${Name} PRIVATE ${WARNING_FLAGS})
  if(EXISTS ${Dir}/extra.cmake)
    include(${Dir}/extra.cmake)
    extra_tool(${Name} ${Dir})
  endif()
endforeach()

# All benchmarks in one program, so that one run shows every pair side by side.
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
if(BENCH_SOURCES)
  add_executable(benchmarks ${BENCH_SOURCES})
  target_link_libraries(benchmarks PRIVATE sim benchmark::benchmark benchmark::benchmark_main)
  target_compile_options(benchmarks PRIVATE ${WARNING_FLAGS})
endif()

# One fuzz target a file of fuzz/: fuzz/<name>.cpp becomes bin/fuzz_<name>. `make fuzz` runs
# them all.
if(RC_FUZZ)
  # Built exactly as the firmware library's print/ objects are, bar the tracing.
  add_library(print_traced OBJECT ${PRINT_SOURCES})
  target_link_libraries(print_traced PRIVATE firmware)
  target_compile_options(print_traced PRIVATE ${FIRMWARE_FLAGS} ${WARNING_FLAGS})

  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(Source ${FUZZ_SOURCES})
    get_filename_component(Name ${Source} NAME_WE)
    add_executable(fuzz_${Name} ${Source})
    # Its own objects come before the libraries, so they take the place of the firmware
    # library's print/ objects.
    if(Name STREQUAL "format_engine")
      target_sources(fuzz_${Name} PRIVATE $<TARGET_OBJECTS:print_traced>)
    endif()
    # The differential target loads the shipped image, from the image build tree, with the
    # harness the image's tests use.
    if(Name STREQUAL "image_library")
      target_sources(fuzz_${Name} PRIVATE ${IMAGE_HARNESS_SOURCES})
      target_include_directories(fuzz_${Name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      target_compile_definitions(
        fuzz_${Name}
        PRIVATE IMAGE_LIBRARY_FILE="${PROJECT_SOURCE_DIR}/build/efi/ResultsCacheDxe.efi"
                IMAGE_LIBRARY_MAP="${PROJECT_SOURCE_DIR}/build/efi/ResultsCacheDxe.map")
    endif()
    # The driver's scenario boots the host build of the driver as the tests do.
    if(Name STREQUAL "driver_scenario")
      target_sources(fuzz_${Name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/HostDriver.cpp)
      target_include_directories(fuzz_${Name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    endif()
    target_link_libraries(fuzz_${Name} PRIVATE sim)
    target_compile_options(fuzz_${Name} PRIVATE ${WARNING_FLAGS})
    target_link_options(fuzz_${Name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
