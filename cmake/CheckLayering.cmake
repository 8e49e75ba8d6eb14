# The layers include only what lies below them: the toolkit (vstgui/) knows no
# plug-in format and nothing of the program; the controls know the toolkit;
# the editor knows the controls and the toolkit, and the VST 2 interface only
# in its adapter (aeffguieditor.*); nothing but core/ knows the effect; the
# VST 3 interface declarations (vst3/interface/) know nothing of the program.
#
#   cmake -DSOURCE_DIR=<repository> -DSTAMP=<file> -P CheckLayering.cmake
#
# Fails naming every include that points the wrong way; writes STAMP when
# there is none.

cmake_minimum_required(VERSION 3.20)

# folder : include prefixes it may not use : files exempt (comma-separated)
set(rules
  "vstgui:vst2/,controls/,editor/,core/,dsp/,host/:"
  "controls:vst2/,editor/,core/,host/:"
  "editor:vst2/,core/,host/:editor/aeffguieditor.h,editor/aeffguieditor.cpp"
  "vst3/interface:vst2/,vstgui/,controls/,editor/,core/,dsp/,host/,lv2/:")

set(faults "")
foreach(rule IN LISTS rules)
  string(REGEX MATCH "^([^:]*):([^:]*):(.*)$" _ "${rule}")
  set(folder "${CMAKE_MATCH_1}")
  string(REPLACE "," "|" forbidden "${CMAKE_MATCH_2}")
  string(REPLACE "," ";" exempt "${CMAKE_MATCH_3}")
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    if(source IN_LIST exempt)
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${forbidden})")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND faults "${source}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes against the direction toolkit <- controls <- editor <- core:\n  ${text}")
endif()
file(WRITE "${STAMP}" "layering checked\n")
