# Fails when a file of the engine includes a folder its own folder may not use.
#   cmake -DSOURCE_DIR=<engine> -P engine_include_direction.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/support/include_direction.cmake)

# What each folder may include besides itself, in the order engine/CMakeLists.txt gives;
# "morvi_native.h" is the engine's C interface, whose codes the engine's own folders share.
set(allowed_files "")
set(allowed_preferences files)
set(allowed_scheduling files)
set(allowed_base morvi_native.h)
set(allowed_decision preferences)
set(allowed_analysis decision)
set(allowed_vision analysis files)
set(allowed_camera analysis files preferences scheduling)
set(allowed_desktop base camera files preferences scheduling)
set(allowed_overlay "")
set(allowed_cue base files overlay scheduling morvi_native.h)
set(allowed_review files preferences scheduling)
set(allowed_sound base files preferences scheduling)
set(allowed_preview analysis base decision scheduling)
set(allowed_core files preferences scheduling base decision analysis vision camera desktop cue
    review sound preview morvi_native.h)
set(allowed_api core base cue desktop files morvi_native.h)

morvi_check_include_direction(
  ROOT ${SOURCE_DIR}
  FOLDERS files preferences scheduling base decision analysis vision camera desktop overlay cue
          review sound
          preview core api)
