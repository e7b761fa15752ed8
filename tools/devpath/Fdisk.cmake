# util-linux's libfdisk, which the boot commands read partition tables with, as PkgConfig::FDISK.
if(NOT TARGET PkgConfig::FDISK)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FDISK REQUIRED IMPORTED_TARGET fdisk)
endif()
