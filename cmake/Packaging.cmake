# Installation layout and the Debian package (cpack -G DEB).
set(PKG ${CMAKE_SOURCE_DIR}/packaging)
set(PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
# Packaging needs only what it installs (scripts/package builds those), not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Two packages: the dispatcher, and the provider simulator with the HTTP
# server library only it needs.
set(MAIN COMPONENT telvora)
set(SIM COMPONENT sim)
install(TARGETS telvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${MAIN})
install(TARGETS telvora_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/telvora ${MAIN})
install(PROGRAMS $<TARGET_FILE:provider-sim> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME telvora-provider-sim ${SIM})
# Renamed on the way, so the strip of installed targets does not reach it.
install(CODE "execute_process(COMMAND ${CMAKE_STRIP}
  \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/telvora-provider-sim\")" ${SIM})
# Whatever language files the checkout has.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Lang/ DESTINATION ${CMAKE_INSTALL_DATADIR}/telvora/Lang
        ${MAIN} OPTIONAL FILES_MATCHING PATTERN "*.lng")
install(FILES ${PKG}/Telvora.Ini DESTINATION ${CMAKE_INSTALL_DATADIR}/telvora ${MAIN})
install(FILES ${PKG}/telvora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications ${MAIN})
install(FILES ${PKG}/telvora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        ${MAIN})
install(FILES ${PKG}/telvora.service DESTINATION /lib/systemd/system ${MAIN})
foreach(package telvora telvora-provider-sim)
  if(package STREQUAL "telvora")
    set(part ${MAIN})
  else()
    set(part ${SIM})
  endif()
  install(FILES ${PKG}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} ${part})
  install(FILES ${PKG_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} ${part})
endforeach()

# Man pages and the changelog carry the version and are installed compressed.
set(GZIPPED)
foreach(item telvora.1 telvora-provider-sim.1 changelog)
  set(source ${PKG}/${item})
  if(item STREQUAL "changelog")
    set(source ${PKG}/changelog.in)
  endif()
  configure_file(${source} ${PKG_OUT}/${item} @ONLY)
  add_custom_command(OUTPUT ${PKG_OUT}/${item}.gz
    COMMAND gzip -9n -c ${PKG_OUT}/${item} > ${PKG_OUT}/${item}.gz
    DEPENDS ${PKG_OUT}/${item} VERBATIM)
  list(APPEND GZIPPED ${PKG_OUT}/${item}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${GZIPPED})
install(FILES ${PKG_OUT}/telvora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${MAIN})
install(FILES ${PKG_OUT}/telvora-provider-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${SIM})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Telvora developers")
set(CPACK_PACKAGE_CONTACT "Telvora developers <developers@telvora.example>")
# Each package's description starts with its own synopsis; a package-wide
# summary would be put in front of both.
set(TELVORA_SUMMARY "SMS dispatcher for a hotel front office")
set(CPACK_PACKAGE_DESCRIPTION "Telvora watches a message table in the front office's database (Microsoft
SQL Server or an embedded SQLite file), sends every pending row's text
through the SMS provider chosen in its settings, stores the provider's answer
on the row and later asks for delivery results. It runs as an operator's
window program or as a systemd service.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL telvora sim)
set(CPACK_DEBIAN_TELVORA_PACKAGE_NAME telvora)
set(CPACK_DEBIAN_TELVORA_FILE_NAME DEB-DEFAULT)
# Loaded at run time (the SQL driver, libcurl at the first exchange), so
# dpkg-shlibdeps cannot see them; adduser serves postinst.
set(CPACK_DEBIAN_TELVORA_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite, libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_TELVORA_PACKAGE_RECOMMENDS
    "ca-certificates, libqt6sql6-odbc, tdsodbc, qt6-translations-l10n")
set(CPACK_DEBIAN_TELVORA_PACKAGE_SUGGESTS telvora-provider-sim)
set(CPACK_DEBIAN_TELVORA_PACKAGE_CONTROL_EXTRA ${PKG}/postinst ${PKG}/prerm ${PKG}/postrm)
set(CPACK_DEBIAN_TELVORA_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SIM_PACKAGE_NAME telvora-provider-sim)
set(CPACK_DEBIAN_SIM_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIM_DESCRIPTION "SMS provider simulator for trying Telvora
Answers on 127.0.0.1 as the SMS providers' SOAP services and the bulk-send
post would, and prints every request: for trying Telvora without an
account, and for its tests.")
set(CPACK_DEBIAN_TELVORA_DESCRIPTION "${TELVORA_SUMMARY}
${CPACK_PACKAGE_DESCRIPTION}")
include(CPack)
