# SPDX-License-Identifier: MIT
# The validator's sources that build on every system, relative to this
# folder; each system's build adds its own runner, process statistics,
# display host and export reader beside them.
set(VELTRIS_VALIDATE_PORTABLE_SOURCES
  validate.cpp
  validate_command.cpp
  child_report.cpp
  child_request.cpp
  test_context.cpp
  junit_report.cpp
  audio_support.cpp
  family_lifecycle.cpp
  family_audio.cpp
  family_audio_compare.cpp
  family_parameters.cpp
  family_parameter_callbacks.cpp
  family_state.cpp
  family_editor.cpp
  family_realtime.cpp
)
