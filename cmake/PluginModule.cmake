# SPDX-License-Identifier: MIT
# The Linux build's loadable plug-in libraries (the VST 2 library, the LV2
# bundle's DSP and UI libraries): named as hosts look for them, exporting only
# what the folder's exports.map lists, and linked with no symbol left open.
#
#   veltris_plugin_module(TARGET OUTPUT_NAME DIRECTORY)
function(veltris_plugin_module target output_name directory)
  set(map ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${directory}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  # clang leaves the sanitizer and coverage runtimes out of shared libraries:
  # the fuzzer that loads the fuzzing build's plug-in supplies them.
  if(NOT VELTRIS_FUZZ)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()
