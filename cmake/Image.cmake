# The driver image: freestanding objects of every firmware source, linked into
# ResultsCacheDxe.efi with no default libraries and base relocations kept.
#
# The optimisation level is part of the image's own flags, not of a build type: the cross
# toolchain leaves the per-configuration flags empty, and a preset or a cache entry could drop
# them anyway. These options come after CMAKE_CXX_FLAGS_<CONFIG> on every compile line, so the
# last -O is always this one. -Oz gives the smallest image (32,256 bytes, against 36,352 with
# -Os and 220,672 with -O2, measured on the same sources); scripts/check-image.sh fails an image
# built without optimisation.
#
# Every object of the image, the format engine's included, is optimised with the others as one
# program at the link (-flto, still at -Oz): the device path library's many small parsers and
# converters share helpers across files, and the image is 1,024 bytes smaller than the 33,280
# it takes with each object optimised alone.
set(IMAGE_OPTIMISATION -Oz)
set(IMAGE_FLAGS
    ${FIRMWARE_FLAGS}
    ${IMAGE_OPTIMISATION}
    -flto
    -fno-builtin
    -mno-red-zone
    # General registers only: a firmware may run drivers before the floating-point and vector
    # state is set up. Without jump tables the code sections hold only code, so the image check
    # can read every instruction (a table in the code decodes as stray x87 instructions). Both
    # together cost nothing: the code is 9 bytes longer, the data 16 bytes shorter.
    -mgeneral-regs-only
    -fno-jump-tables
    -fno-stack-protector
    -mno-stack-arg-probe
    -fno-asynchronous-unwind-tables
    -ffunction-sections
    -fdata-sections)

add_library(image_objects OBJECT ${FIRMWARE_SOURCES} ${IMAGE_ONLY_SOURCES})
target_include_directories(image_objects PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(image_objects PRIVATE ${IMAGE_FLAGS} ${WARNING_FLAGS})

# Symbols the linker must keep although the driver never calls them: the library tables, and
# with them everything they reach. Each library adds its roots here.
set(IMAGE_KEEP_SYMBOLS "")
file(GLOB IMAGE_ROOT_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*/ImageRoots.cmake)
foreach(RootFile ${IMAGE_ROOT_FILES})
  include(${RootFile})
endforeach()
set(IMAGE_INCLUDE_FLAGS "")
foreach(Symbol ${IMAGE_KEEP_SYMBOLS})
  list(APPEND IMAGE_INCLUDE_FLAGS "/include:${Symbol}")
endforeach()

# /Brepro: the PE timestamp becomes a hash of the image's contents, so two builds of the same
# sources give the same bytes (the image is signed and measured at boot). The MS-DOS stub program
# the linker adds is dropped afterwards: firmware never runs it, and without it the headers take
# one 512-byte block of the file instead of two (scripts/trim-dos-stub.py).
set(IMAGE_FILE ${CMAKE_BINARY_DIR}/ResultsCacheDxe.efi)
add_custom_command(
  OUTPUT ${IMAGE_FILE}
  COMMAND ${EFI_LLD_LINK}
          /nologo
          /subsystem:efi_boot_service_driver
          /entry:DriverEntry
          /nodefaultlib
          /dynamicbase
          /opt:ref
          /opt:icf
          /Brepro
          /version:${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
          /map:${CMAKE_BINARY_DIR}/ResultsCacheDxe.map
          ${IMAGE_INCLUDE_FLAGS}
          /out:${IMAGE_FILE}
          $<TARGET_OBJECTS:image_objects>
  COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/trim-dos-stub.py ${IMAGE_FILE}
  DEPENDS image_objects $<TARGET_OBJECTS:image_objects> ${PROJECT_SOURCE_DIR}/scripts/trim-dos-stub.py
  COMMAND_EXPAND_LISTS
  VERBATIM
  COMMENT "Linking ResultsCacheDxe.efi")
add_custom_target(image ALL DEPENDS ${IMAGE_FILE})
