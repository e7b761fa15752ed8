include(${PROJECT_SOURCE_DIR}/tools/devpath/Fdisk.cmake)
target_link_libraries(devpath PRIVATE PkgConfig::FDISK)
