# SPDX-License-Identifier: MIT
# What the two mingw-w64 toolchain files share, included by each after it has
# set CMAKE_SYSTEM_PROCESSOR and VELTRIS_MINGW_PREFIX (the compilers' triplet).
set(CMAKE_SYSTEM_NAME Windows)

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

# Nothing beside the DLL or the tool: the compiler's runtimes and winpthreads go inside.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
