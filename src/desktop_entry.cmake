# The desktop's face of the installed program: its entry in the application list and its icon in
# the standard sizes of the hicolor theme. The sizes are drawn from the vector mark, not scaled up
# from the 32-pixel window icon, so that the large ones stay sharp.
find_program(MORVI_RSVG_CONVERT rsvg-convert REQUIRED)

set(icon_source ${PROJECT_SOURCE_DIR}/config/icons/morvi.svg)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(MORVI_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icons)
foreach(size IN LISTS MORVI_ICON_SIZES)
  set(icon ${icon_dir}/${size}x${size}/morvi.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/${size}x${size}
    COMMAND ${MORVI_RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${icon_source}
    DEPENDS ${icon_source}
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(morvi_icons ALL DEPENDS ${icons})

install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/config/morvi.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
