# SPDX-License-Identifier: MIT
# The AVX2 kernel's object defines no weak code. A weak (inline or template)
# function compiled there for AVX2 could be the copy the linker keeps for
# every caller, SSE2 code included, and would crash processors without AVX2.
# Weak data (V, such as the exception personality's reference) holds no
# instructions and is allowed.
#
#   cmake -DOBJECTS=<the objects of the library> -P check_avx2_object.cmake
set(object "")
foreach(candidate IN LISTS OBJECTS)
  if(candidate MATCHES "cascade_avx2[^/]*$")
    set(object "${candidate}")
  endif()
endforeach()
if(NOT object)
  message(FATAL_ERROR "no object of cascade_avx2.cpp among: ${OBJECTS}")
endif()
execute_process(COMMAND nm -C --defined-only "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${object}")
endif()
string(REGEX MATCHALL "[^\n]* [Ww] [^\n]*" weak "${symbols}")
if(weak)
  list(JOIN weak "\n  " text)
  message(FATAL_ERROR "the AVX2 object defines weak functions:\n  ${text}")
endif()
