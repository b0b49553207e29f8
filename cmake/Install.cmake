# Installation and the Debian package.
#
# `cmake --install build [--prefix P]` puts orvo and orvo-update in P/bin and
# their desktop entry, MIME package, icons, AppStream metainfo, manual pages
# and README under P/share. `cpack -G DEB` in the build folder
# (scripts/package.sh) makes the package orvo-software-update from the same
# rules, under /usr. An installed program keeps its own files (Upd_Base,
# Base/Conf/Emp.Inf) in its installation's program folder,
# /var/lib/orvo-software-update for the package (src/lib/ProgramInstallation.h,
# docs/platform.md).

include(GNUInstallDirs)

# The day of the version given to project(): AppStream release, manual pages
# and Debian changelog. Change both together.
set(ORVO_RELEASE_DATE 2026-12-13)
set(ORVO_PACKAGE_MAINTAINER "Orvo Sistemas <suporte@orvosistemas.com.br>"
    CACHE STRING "Maintainer field of the Debian package")
set(ORVO_APP_ID br.com.orvosistemas.OrvoSoftwareUpdate)
set(ORVO_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/orvo-software-update)

execute_process(COMMAND date -u -R -d "${ORVO_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE ORVO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# Files made from templates, and the compressed manual pages and changelog.
set(generated ${PROJECT_BINARY_DIR}/install)
set(ORVO_VERSION ${PROJECT_VERSION})
configure_file(data/${ORVO_APP_ID}.metainfo.xml.in ${generated}/${ORVO_APP_ID}.metainfo.xml @ONLY)
configure_file(data/debian/changelog.in ${generated}/changelog @ONLY)
set(compressed)
foreach(page orvo.1 orvo-update.1)
  configure_file(docs/man/${page} ${generated}/${page} @ONLY)
endforeach()
foreach(file orvo.1 orvo-update.1 changelog)
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND gzip -9nkf ${generated}/${file}
    DEPENDS ${generated}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND compressed ${generated}/${file}.gz)
endforeach()
add_custom_target(orvo_install_files ALL DEPENDS ${compressed})

install(TARGETS orvo orvo-update RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/${ORVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${ORVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/orvo-software-update.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(DIRECTORY data/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${generated}/orvo.1.gz ${generated}/orvo-update.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md data/debian/copyright ${generated}/changelog.gz DESTINATION ${ORVO_DOCDIR})
# The README's links into docs/.
install(FILES docs/platform.md DESTINATION ${ORVO_DOCDIR}/docs)
install(DIRECTORY docs/screenshots DESTINATION ${ORVO_DOCDIR}/docs)

# Installing never builds: scripts/package.sh and the tests build first, and
# cpack then packs what is there without walking the whole build again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo-software-update)
set(CPACK_PACKAGE_VENDOR "Orvo Sistemas")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "update tool of the Orvo Sistemas applications")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvo Software Update builds encrypted update packages of the Orvo\n"
    "applications from update scripts and installs them at a customer site: it\n"
    "places the packages' files into the installation's folders and every\n"
    "company's folder, installs report packages and applies a catalogue of\n"
    "database-schema alterations to every company's database.\n"
    "\n"
    "The package holds the desktop program orvo-update (windows in Portuguese)\n"
    "and the command-line companion orvo for unattended use.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link are found by dpkg-shlibdeps. Qt's SQLite
# driver is a plugin that Qt loads by name, which no tool can see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# The open dialog speaks Portuguese where Qt's translations are installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
