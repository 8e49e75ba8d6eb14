# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRIS_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour: its C++ runtime has std::thread and std::mutex, which the
# win32 flavour lacks.
set(CMAKE_C_COMPILER ${VELTRIS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRIS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRIS_MINGW_PREFIX}-windres)
set(CMAKE_AR ${VELTRIS_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELTRIS_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRIS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The AVX2 kernel keeps 32-byte vectors on the stack, which Windows aligns to
# 16 bytes only, and gcc cannot realign the stack in functions with Windows
# unwind data: an aligned move there faults. Debian's mingw-w64 gcc emits only
# unaligned vector moves; the assembler makes sure of it with other builds of
# gcc too. The moves cost the same on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# Nothing beside the DLL or the tool: the compiler's runtimes and winpthreads go inside.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
