# Run as `cmake -DNM=<nm> -DHEADER=<morvi_native.h> -DLIBRARIES=<lib;lib…> -P engine_exports.cmake`.
# Every build of the engine library exports exactly the C functions its header declares. Anything
# more (an instance of a libstdc++ template, say) would stand in for the copies of the other
# libraries in the process, WebKit's included; in a sanitizer build that copy checks WebKit's
# objects against type information WebKit does not have, and ends the program.
file(STRINGS "${HEADER}" declarations REGEX "^MORVI_EXPORT ")
set(declared)
foreach(line IN LISTS declarations)
  string(REGEX MATCH "morvi_[a-z_]+\\(" name "${line}")
  string(REPLACE "(" "" name "${name}")
  list(APPEND declared "${name}")
endforeach()
list(SORT declared)
list(LENGTH declared count)
if(count EQUAL 0)
  message(FATAL_ERROR "no function declared in ${HEADER}")
endif()

set(failed FALSE)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${library}"
                  OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${library}")
  endif()
  string(REGEX REPLACE " [^\n]*" "" exported "${table}")
  string(REPLACE "\n" ";" exported "${exported}")
  list(REMOVE_ITEM exported "")
  list(SORT exported)
  if(NOT exported STREQUAL declared)
    set(extra ${exported})
    list(REMOVE_ITEM extra ${declared})
    set(missing ${declared})
    list(REMOVE_ITEM missing ${exported})
    message(SEND_ERROR "${library}\n  exported beyond the header: ${extra}\n"
                       "  declared but not exported: ${missing}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "an engine library exports other symbols than its C functions")
endif()
