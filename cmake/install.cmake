# `cmake --install`: the client and the server in bin/, the assets (settings, languages, sounds,
# the country flags the build copied) in share/pavoro/, where both programs look first, and the
# desktop entry with its icon where desktops find them.
if(PAVORO_FUZZ)
  return()
endif()
install(TARGETS pavoro pavoro-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pavoro)
if(EXISTS "${PAVORO_FLAG_SOURCE}")
  install(DIRECTORY ${PROJECT_BINARY_DIR}/assets/flags DESTINATION ${CMAKE_INSTALL_DATADIR}/pavoro OPTIONAL)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/desktop/pavoro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/pavoro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
