# The tool's conversions are tested directly, without its command line.
target_sources(${Name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools/devpath/Conversions.cpp)
target_include_directories(${Name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools/devpath)
