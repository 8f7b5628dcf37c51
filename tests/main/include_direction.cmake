# Fails when a file of the shell includes a folder its own folder may not use.
#   cmake -DSOURCE_DIR=<src> -P include_direction.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/include_direction.cmake)

# What each folder may include besides itself; "morvi_native.h" is the engine's C interface and
# "files" the engine's rules for where Morvi's files live and which language the interface speaks
# (libraries morvi_files and morvi_interface_language); "overlay" lays windows on a Wayland
# compositor's overlay layer, for the engine's cue panel and the web overlay alike.
set(allowed_fw files overlay)
set(allowed_state fw)
set(allowed_moment fw files)
set(allowed_windows fw)
set(allowed_menus fw state moment windows files morvi_native.h)
set(allowed_telemetry fw state)
set(allowed_native fw state windows menus morvi_native.h)
set(allowed_cue fw state windows morvi_native.h)
set(allowed_commands fw state moment windows menus telemetry native cue morvi_native.h files)
set(allowed_diagnostics fw state cue commands files)
set(allowed_supervision fw state telemetry diagnostics)
set(allowed_app fw state moment windows menus native cue commands diagnostics supervision files)

set(path_native ${SOURCE_DIR}/native)
morvi_check_include_direction(
  ROOT ${SOURCE_DIR}/main
  FOLDERS fw state moment windows menus telemetry native cue commands diagnostics supervision app)
