# Cross build of the driver image: clang for the x86-64 Windows target (the PE32+ object format
# and the UEFI calling convention), linked by lld-link as a boot-service driver.
set(CMAKE_SYSTEM_NAME Generic)
set(RC_IMAGE_BUILD ON)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(EFI_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(EFI_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${EFI_CLANGXX})
set(CMAKE_CXX_COMPILER_TARGET x86_64-unknown-windows)
# The compiler check cannot link a program for this target; objects are linked by hand.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT "--target=x86_64-unknown-windows")
set(CMAKE_DEPFILE_FLAGS_CXX "-MD -MT <DEP_TARGET> -MF <DEP_FILE>")
set(CMAKE_CXX_DEPFILE_FORMAT gcc)
