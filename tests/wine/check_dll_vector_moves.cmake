# SPDX-License-Identifier: MIT
# No aligned 256-bit vector move anywhere in the 64-bit DLL. Windows aligns
# the stack to 16 bytes, and gcc cannot realign it where Windows unwind data
# describes the frame, so an aligned move of a spilled AVX2 vector faults in
# the host on every other call. A load-time kernel choice hides it on
# processors without AVX2, so this looks at the code rather than running it.
#   cmake -DLIBRARY=veltris.dll -DOBJDUMP=x86_64-w64-mingw32-objdump -P check_dll_vector_moves.cmake
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
  OUTPUT_VARIABLE code RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\tvmov(ap[sd]|dqa(32|64)?|nt(p[sd]|dq)) +[^\n]*%ymm[^\n]*" aligned "${code}")
list(LENGTH aligned count)
if(count GREATER 0)
  list(GET aligned 0 first)
  message(FATAL_ERROR "${count} aligned 256-bit moves, the first: ${first}")
endif()
string(REGEX MATCHALL "\tvmovup[sd] +[^\n]*%ymm" unaligned "${code}")
list(LENGTH unaligned moves)
if(moves EQUAL 0)
  message(FATAL_ERROR "no 256-bit moves at all: is the AVX2 kernel in ${LIBRARY}?")
endif()
message(STATUS "${moves} unaligned 256-bit moves, none aligned")
