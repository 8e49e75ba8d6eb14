# SPDX-License-Identifier: MIT
# Turns files into a C++ table of numbered resources, linked into the module that
# owns them, so that the module reads no files at run time.
#
#   veltris_embed_resources(OUTPUT file.cpp RESOURCES 116 a.bmp 121 b.bmp ...)
function(veltris_embed_resources)
  cmake_parse_arguments(ARG "" "OUTPUT" "RESOURCES" ${ARGN})
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResourcesScript.cmake")
  set(depends "")
  set(pairs "")
  list(LENGTH ARG_RESOURCES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_RESOURCES ${i} id)
    list(GET ARG_RESOURCES ${j} file)
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND depends "${file}")
    list(APPEND pairs "${id}=${file}")
  endforeach()
  string(REPLACE ";" "|" pairs_arg "${pairs}")
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${ARG_OUTPUT}" "-DPAIRS=${pairs_arg}" -P "${script}"
    DEPENDS ${depends} "${script}"
    COMMENT "Embedding resources into ${ARG_OUTPUT}"
    VERBATIM)
endfunction()
