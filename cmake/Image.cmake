# The driver image: freestanding objects of every firmware source, linked into
# ResultsCacheDxe.efi with no default libraries and base relocations kept.
set(IMAGE_FLAGS
    ${FIRMWARE_FLAGS}
    -fno-builtin
    -mno-red-zone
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
          /map:${CMAKE_BINARY_DIR}/ResultsCacheDxe.map
          ${IMAGE_INCLUDE_FLAGS}
          /out:${IMAGE_FILE}
          $<TARGET_OBJECTS:image_objects>
  DEPENDS image_objects $<TARGET_OBJECTS:image_objects>
  COMMAND_EXPAND_LISTS
  VERBATIM
  COMMENT "Linking ResultsCacheDxe.efi")
add_custom_target(image ALL DEPENDS ${IMAGE_FILE})
