# Installation: `cmake --install build` (or `--prefix ~/.local` for one user) puts
# qeltool into bin/, the engine with its plugin folder into lib/razivoriz/ (the
# engine finds its plugins beside its own file) with a link bin/razivoriz, and
# registers *.qel as application/x-qel opened by a desktop entry, with icons.
include(GNUInstallDirs)

install(TARGETS qeltool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET razivoriz)
  set(raz_engine_dir ${CMAKE_INSTALL_LIBDIR}/razivoriz)
  install(TARGETS razivoriz RUNTIME DESTINATION ${raz_engine_dir})
  install(DIRECTORY ${RAZ_PLUGIN_DIR}/ DESTINATION ${raz_engine_dir}/plugins OPTIONAL
          FILES_MATCHING PATTERN "razivoriz-*.so")
  set(raz_desktop ${CMAKE_SOURCE_DIR}/share/desktop)
  install(FILES ${raz_desktop}/razivoriz-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME razivoriz.xml)
  install(FILES ${raz_desktop}/razivoriz.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${raz_desktop}/razivoriz.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
          RENAME application-x-qel.svg)
  # Made at install time: the prefix may be given then (--prefix), and the entry
  # names the engine by its full path, since ~/.local/bin is not always searched.
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(root \"\$ENV{DESTDIR}\${prefix}\")
    file(CREATE_LINK \"../${raz_engine_dir}/razivoriz\" \"\${root}/${CMAKE_INSTALL_BINDIR}/razivoriz\" SYMBOLIC)
    message(STATUS \"Installing: \${root}/${CMAKE_INSTALL_BINDIR}/razivoriz (link)\")
    file(READ \"${raz_desktop}/razivoriz.desktop.in\" entry)
    string(REPLACE \"@BINDIR@\" \"\${prefix}/${CMAKE_INSTALL_BINDIR}\" entry \"\${entry}\")
    file(WRITE \"\${root}/${CMAKE_INSTALL_DATADIR}/applications/razivoriz.desktop\" \"\${entry}\")
    message(STATUS \"Installing: \${root}/${CMAKE_INSTALL_DATADIR}/applications/razivoriz.desktop\")
    # The desktop learns the new type at once, unless this is a staged install.
    if(NOT \"\$ENV{DESTDIR}\")
      find_program(update_mime update-mime-database)
      find_program(update_desktop update-desktop-database)
      if(update_mime)
        execute_process(COMMAND \${update_mime} \"\${root}/${CMAKE_INSTALL_DATADIR}/mime\" OUTPUT_QUIET)
      endif()
      if(update_desktop)
        execute_process(COMMAND \${update_desktop} \"\${root}/${CMAKE_INSTALL_DATADIR}/applications\" OUTPUT_QUIET ERROR_QUIET)
      endif()
    endif()
  ")
endif()
