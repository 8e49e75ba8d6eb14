# SPDX-License-Identifier: MIT
# The DLL exports the entry names given and nothing else, and needs nothing
# beside it but what every Windows has: no compiler runtime DLLs.
#   cmake -DLIBRARY=veltris.dll -DOBJDUMP=i686-w64-mingw32-objdump -DEXPORTS=main -P check_dll_exports.cmake
#   cmake -DLIBRARY=veltris.dll -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXPORTS=VSTPluginMain,main -P ...
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()

# The names are listed after this heading, one "[index] name" a line.
set(names "")
string(FIND "${headers}" "[Ordinal/Name Pointer] Table" at)
if(NOT at EQUAL -1)
  string(SUBSTRING "${headers}" ${at} -1 names)
  string(FIND "${names}" "\n\n" end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${names}" 0 ${end} names)
  endif()
endif()
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" entries "${names}")
set(exported "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${entry}")
  list(APPEND exported "${name}")
endforeach()
string(REPLACE "," ";" expected "${EXPORTS}")
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported names are '${exported}', expected exactly '${expected}'")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
set(system KERNEL32.DLL USER32.DLL GDI32.DLL MSIMG32.DLL MSVCRT.DLL)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
  string(TOUPPER "${dll}" dll)
  if(NOT dll IN_LIST system)
    message(FATAL_ERROR "${LIBRARY} needs ${dll}, which Windows does not have")
  endif()
endforeach()
message(STATUS "exports: ${exported}; imports: ${imports}")
