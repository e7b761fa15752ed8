# Cross build of the explainer page's module: clang for 32-bit WebAssembly with no C library,
# linked by wasm-ld (cmake/Web.cmake).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(RC_WEB_BUILD ON)

find_program(WEB_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(WEB_WASM_LD NAMES wasm-ld wasm-ld-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${WEB_CLANGXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-unknown-unknown)
# The compiler check cannot link a program for this target; the module is linked by hand.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT "--target=wasm32-unknown-unknown")
