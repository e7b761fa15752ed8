# The consumer's own cross toolchain, as a firmware project would have one: clang for the x86-64
# UEFI target (PE32+ objects, the UEFI calling convention), executables linked by lld-link.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(CONSUMER_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(CONSUMER_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${CONSUMER_CLANGXX})
set(CMAKE_CXX_COMPILER_TARGET x86_64-unknown-windows)
set(CMAKE_CXX_FLAGS_INIT "--target=x86_64-unknown-windows")
# The compiler check cannot link a program for this target.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${CONSUMER_LLD_LINK} /nologo <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> /out:<TARGET>")
