# The device path explainer page (web/): the format engine and the device path library compiled
# to 32-bit WebAssembly from the sources the image is built from, with the image's freestanding
# flags, linked with the page's exports and pool into one module, and the module embedded in one
# HTML file with the page's script and style. The result, build/web/explainer.html, opens from
# file:// with nothing beside it.
#
# UINTN stays 64 bits with 32-bit pointers (efi/Types.h), so the libraries count as in the image.
# Copies and clears the compiler emits become the memory.copy and memory.fill instructions
# (-mbulk-memory), so the module needs no memcpy or memset; the image's own (base/
# CompilerSupport.cpp) take a 64-bit length, which a 32-bit target's calls do not pass. The one
# compiler routine the libraries need (a 128-bit product, for an overflow check) comes from
# clang's builtins for the target. The page shows every field of a node by its name, from the
# descriptions the host's tools read (DEVICEPATH_FIELD_NAMES), which the image leaves out.
set(WEB_FLAGS
    ${FIRMWARE_FLAGS}
    -Oz
    -fno-builtin
    -fno-stack-protector
    -ffunction-sections
    -fdata-sections
    -mbulk-memory
    -flto
    -DDEVICEPATH_FIELD_NAMES=1)

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/base/*.cpp
     ${PROJECT_SOURCE_DIR}/print/*.cpp ${PROJECT_SOURCE_DIR}/devicepath/*.cpp
     ${PROJECT_SOURCE_DIR}/web/*.cpp)
list(REMOVE_ITEM WEB_SOURCES ${IMAGE_ONLY_SOURCES})

add_library(web_objects OBJECT ${WEB_SOURCES})
target_include_directories(web_objects PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(web_objects PRIVATE ${WEB_FLAGS} ${WARNING_FLAGS})

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir OUTPUT_VARIABLE CLANG_RESOURCE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_file(WEB_BUILTINS libclang_rt.builtins-wasm32.a PATHS ${CLANG_RESOURCE_DIR}/lib/wasi
          ${CLANG_RESOURCE_DIR}/lib NO_DEFAULT_PATH REQUIRED)

# The exports are the functions web/PageExports.cpp names; everything else is dropped. The stack
# comes first in memory, so that running out of it traps instead of overwriting the data. A
# warning (a function called with another signature than it has) fails the link.
set(MODULE_FILE ${CMAKE_BINARY_DIR}/explainer.wasm)
add_custom_command(
  OUTPUT ${MODULE_FILE}
  COMMAND ${WEB_WASM_LD} --no-entry --gc-sections --strip-all --stack-first -z stack-size=65536
          --fatal-warnings -o ${MODULE_FILE} $<TARGET_OBJECTS:web_objects> ${WEB_BUILTINS}
  DEPENDS web_objects $<TARGET_OBJECTS:web_objects>
  COMMAND_EXPAND_LISTS
  VERBATIM
  COMMENT "Linking explainer.wasm")

set(PAGE_PARTS ${PROJECT_SOURCE_DIR}/web/explainer.html ${PROJECT_SOURCE_DIR}/web/explainer.css
               ${PROJECT_SOURCE_DIR}/web/explainer.js)
set(PAGE_FILE ${CMAKE_BINARY_DIR}/explainer.html)
add_custom_command(
  OUTPUT ${PAGE_FILE}
  COMMAND python3 ${PROJECT_SOURCE_DIR}/web/assemble-page.py ${PAGE_PARTS} ${MODULE_FILE} ${PAGE_FILE}
  DEPENDS ${PAGE_PARTS} ${MODULE_FILE} ${PROJECT_SOURCE_DIR}/web/assemble-page.py
  VERBATIM
  COMMENT "Writing explainer.html")
add_custom_target(web ALL DEPENDS ${PAGE_FILE})

# The page in headless Chromium, against the devpath tool of the host build (make test builds
# both first).
enable_testing()
set(RC_DEVPATH ${PROJECT_SOURCE_DIR}/build/host/bin/devpath
    CACHE FILEPATH "The devpath tool whose output the browser test compares the page with")
add_test(NAME page_in_a_browser_shows_what_devpath_shows
         COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/web/page_test.py --page ${PAGE_FILE}
                 --devpath ${RC_DEVPATH} --budget ${PROJECT_SOURCE_DIR}/web/page-budget.txt
                 --artifacts ${CMAKE_BINARY_DIR}/artifacts)
set_tests_properties(page_in_a_browser_shows_what_devpath_shows PROPERTIES TIMEOUT 300)
