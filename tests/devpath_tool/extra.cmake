# The tool's conversions, load options, boot listings and dumps are tested directly, without its
# command line; the command-line tests run the built devpath.
function(extra_tests Target Folder Sources PropertiesVariable)
  target_sources(
    ${Target}
    PRIVATE ${PROJECT_SOURCE_DIR}/tools/devpath/ArgumentCheck.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/HexDump.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/Inputs.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/Variables.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/BootCommands.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/Conversions.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/LoadOptions.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/BootEntries.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/Explain.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/EfiVariables.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/DiskPartitions.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/BootEdit.cpp
            ${PROJECT_SOURCE_DIR}/tools/devpath/BootPlans.cpp)
  include(${PROJECT_SOURCE_DIR}/tools/devpath/Fdisk.cmake)
  target_link_libraries(${Target} PRIVATE PkgConfig::FDISK)
  target_include_directories(${Target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/devpath)
  add_dependencies(${Target} devpath)
  target_compile_definitions(${Target} PRIVATE DEVPATH_PATH="$<TARGET_FILE:devpath>")
  set(${PropertiesVariable} "" PARENT_SCOPE)
endfunction()
