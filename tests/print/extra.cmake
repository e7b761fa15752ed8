# The engine built for size, as the image builds it (-Os): one main loop for both format
# character sizes and a word a round in the text copy. The same tests run on it, so both builds
# of the engine are checked. Its own objects take the place of the library's engine at link time.
function(extra_tests Target Folder Sources PropertiesVariable)
  file(GLOB PrintEngineSources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/print/*.cpp)
  add_library(print_size_objects OBJECT ${PrintEngineSources})
  target_include_directories(print_size_objects PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(print_size_objects PRIVATE ${FIRMWARE_FLAGS} ${WARNING_FLAGS} -Os)

  add_executable(print_size_tests ${Sources} $<TARGET_OBJECTS:print_size_objects>)
  target_link_libraries(print_size_tests PRIVATE test_support GTest::gtest_main)
  target_compile_options(print_size_tests PRIVATE ${WARNING_FLAGS})
  discover_test_cases(print_size_tests TEST_PREFIX "SizeBuild.")
  set(${PropertiesVariable} "" PARENT_SCOPE)
endfunction()
