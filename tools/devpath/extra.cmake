# devpath reads disks' partition tables with libfdisk.
function(extra_tool Target Folder)
  include(${Folder}/Fdisk.cmake)
  target_link_libraries(${Target} PRIVATE PkgConfig::FDISK)
endfunction()
