# Embeds files into the program as a GResource bundle, compiled at build time by
# glib-compile-resources. The generated source registers the bundle when the program starts.
#
#   morvi_add_resource_bundle(<target> PREFIX <resource path>
#                             [DIRECTORY <folder>]        every file below it, by relative path
#                             [FILES <alias>=<file> ...]) single files under chosen names
#
# Text is stored compressed; already compressed formats (WOFF2, PNG) are stored as they are.
include_guard(GLOBAL)

find_program(MORVI_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
pkg_check_modules(MORVI_GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)

function(morvi_add_resource_bundle target)
  cmake_parse_arguments(ARG "" "PREFIX;DIRECTORY" "FILES" ${ARGN})
  set(aliases)
  set(paths)
  if(ARG_DIRECTORY)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${ARG_DIRECTORY} CONFIGURE_DEPENDS
         ${ARG_DIRECTORY}/*)
    list(SORT found)
    foreach(relative IN LISTS found)
      list(APPEND aliases ${relative})
      list(APPEND paths ${ARG_DIRECTORY}/${relative})
    endforeach()
  endif()
  foreach(entry IN LISTS ARG_FILES)
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} alias)
    math(EXPR rest "${split} + 1")
    string(SUBSTRING "${entry}" ${rest} -1 path)
    list(APPEND aliases ${alias})
    list(APPEND paths ${path})
  endforeach()

  set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n")
  string(APPEND xml "  <gresource prefix=\"${ARG_PREFIX}\">\n")
  foreach(alias path IN ZIP_LISTS aliases paths)
    set(compressed "true")
    if(path MATCHES "\\.(woff2|png)$")
      set(compressed "false")
    endif()
    string(APPEND xml "    <file alias=\"${alias}\" compressed=\"${compressed}\">${path}</file>\n")
  endforeach()
  string(APPEND xml "  </gresource>\n</gresources>\n")

  set(xml_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.gresource.xml)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.c)
  file(GENERATE OUTPUT ${xml_file} CONTENT "${xml}")
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${MORVI_GLIB_COMPILE_RESOURCES} --generate-source --c-name ${target}
            --target=${source} ${xml_file}
    DEPENDS ${xml_file} ${paths}
    COMMENT "Embedding ${target}"
    VERBATIM)
  add_library(${target} OBJECT ${source})
  target_link_libraries(${target} PRIVATE PkgConfig::MORVI_GIO)
endfunction()
