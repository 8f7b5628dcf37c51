# Fails when a file of the shell includes a folder its own folder may not use, so that the
# libraries' one-way order holds for headers too (a header-only include would otherwise link).
#   cmake -DSOURCE_DIR=<src> -P include_direction.cmake

cmake_minimum_required(VERSION 3.25)

# What each folder may include besides itself; "morvi_native.h" is the engine's C interface and
# "platform" the engine's rules for where Morvi's files live and which language the interface
# speaks (libraries morvi_app_folders and morvi_interface_language).
set(allowed_fw platform)
set(allowed_state fw)
set(allowed_moment fw platform)
set(allowed_windows fw)
set(allowed_menus fw state moment windows platform morvi_native.h)
set(allowed_telemetry fw state)
set(allowed_native fw state windows menus morvi_native.h)
set(allowed_cue fw state windows morvi_native.h)
set(allowed_commands fw state moment windows menus telemetry native cue morvi_native.h platform)
set(allowed_diagnostics fw state cue commands platform)
set(allowed_supervision fw state telemetry diagnostics)
set(allowed_app fw state moment windows menus native cue commands diagnostics supervision
    platform)

set(faults "")
foreach(folder fw state moment windows menus telemetry native cue commands diagnostics supervision app)
  if(folder STREQUAL "native")
    set(root ${SOURCE_DIR}/native)
  else()
    set(root ${SOURCE_DIR}/main/${folder})
  endif()
  file(GLOB_RECURSE files ${root}/*.h ${root}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" target "${header}")
      if(NOT target STREQUAL folder AND NOT target IN_LIST allowed_${folder})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND faults "${shown} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes against the folders' order:\n  ${text}")
endif()
