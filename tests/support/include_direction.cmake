# morvi_check_include_direction(ROOT <dir> FOLDERS <folder>...): fails, listing each fault, when a
# file of one of the folders includes a folder or a header of the root that is neither its own
# nor in the caller's allowed_<folder> list; so that the libraries' one-way order holds for headers
# too (a header-only include would otherwise link). A folder lies at <dir>/<folder> unless the
# caller's path_<folder> names another place.

function(morvi_check_include_direction)
  cmake_parse_arguments(ARG "" "ROOT" "FOLDERS" ${ARGN})
  get_filename_component(shown_from ${ARG_ROOT} DIRECTORY)
  set(faults "")
  foreach(folder ${ARG_FOLDERS})
    set(path ${ARG_ROOT}/${folder})
    if(DEFINED path_${folder})
      set(path ${path_${folder}})
    endif()
    file(GLOB_RECURSE files ${path}/*.h ${path}/*.cpp)
    foreach(file ${files})
      file(STRINGS ${file} includes REGEX "^#include \"")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
        string(REGEX REPLACE "/.*" "" target "${header}")
        if(NOT target STREQUAL folder AND NOT target IN_LIST allowed_${folder})
          file(RELATIVE_PATH shown ${shown_from} ${file})
          list(APPEND faults "${shown} includes \"${header}\"")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "includes against the folders' order:\n  ${text}")
  endif()
endfunction()
