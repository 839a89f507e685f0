# Installation and the Debian package. `cmake --install` and `cpack -G DEB` lay out the same tree:
#   bin/osvanti-pv                         the program
#   lib/<triplet>/osvanti-pv/libStrivel.so its control library, in a private folder the program's run path names
#   share/applications, share/icons, share/metainfo, share/man/man1, share/doc/osvanti-pv
include(GNUInstallDirs)

set(OSVANTI_PACKAGE osvanti-pv)
# A private folder below the architecture's library folder: the dynamic linker's cache never sees it, so
# the package needs no ldconfig calls (no maintainer scripts at all).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(OSVANTI_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/${OSVANTI_PACKAGE})
else()
  set(OSVANTI_PRIVATE_LIBDIR lib/${OSVANTI_PACKAGE})
endif()
set(OSVANTI_METAINFO_ID example.osvanti.OsvantiPV)
set(OSVANTI_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(OSVANTI_PACKAGING_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(OSVANTI_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${OSVANTI_PACKAGE})

# Debian's modes, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(OSVANTI_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The about box asks the dynamic linker for libStrivel.so. The run path is relative to the program, so a
# tree unpacked anywhere (dpkg-deb -x) finds its own library too.
set_target_properties(osvanti-pv PROPERTIES INSTALL_RPATH "\$ORIGIN/../${OSVANTI_PRIVATE_LIBDIR}")
install(TARGETS osvanti-pv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET Strivel)
  install(TARGETS Strivel LIBRARY DESTINATION ${OSVANTI_PRIVATE_LIBDIR} PERMISSIONS ${OSVANTI_FILE_PERMISSIONS})
endif()

install(FILES ${OSVANTI_PACKAGING_DIR}/osvanti-pv.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        PERMISSIONS ${OSVANTI_FILE_PERMISSIONS})
install(FILES ${OSVANTI_PACKAGING_DIR}/osvanti-pv.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        PERMISSIONS ${OSVANTI_FILE_PERMISSIONS})
configure_file(${OSVANTI_PACKAGING_DIR}/${OSVANTI_METAINFO_ID}.metainfo.xml.in
               ${OSVANTI_PACKAGING_OUT}/${OSVANTI_METAINFO_ID}.metainfo.xml @ONLY)
install(FILES ${OSVANTI_PACKAGING_OUT}/${OSVANTI_METAINFO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        PERMISSIONS ${OSVANTI_FILE_PERMISSIONS})

# The release date, for the changelog and the manual page (which would otherwise carry the build's date).
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${OSVANTI_PV_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE OSVANTI_PV_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u +%s -d "${OSVANTI_PV_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE OSVANTI_PV_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The manual page is the program's own --help and --version, put in shape by help2man, with the sections
# --help has no room for (packaging/osvanti-pv.h2m). Run with a settings folder of the build's own.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(OSVANTI_MANPAGE ${OSVANTI_PACKAGING_OUT}/osvanti-pv.1)
add_custom_command(
  OUTPUT ${OSVANTI_MANPAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=${OSVANTI_PACKAGING_OUT}/home
          XDG_DATA_HOME=${OSVANTI_PACKAGING_OUT}/home ASAN_OPTIONS=detect_leaks=0
          SOURCE_DATE_EPOCH=${OSVANTI_PV_RELEASE_EPOCH}
          ${HELP2MAN} --no-info --section=1 --include=${OSVANTI_PACKAGING_DIR}/osvanti-pv.h2m
          --output=${OSVANTI_MANPAGE} $<TARGET_FILE:osvanti-pv>
  COMMAND ${GZIP} -9nf ${OSVANTI_MANPAGE}
  DEPENDS osvanti-pv ${OSVANTI_PACKAGING_DIR}/osvanti-pv.h2m
  COMMENT "Writing the manual page osvanti-pv.1"
  VERBATIM)
add_custom_target(osvanti-pv-manpage ALL DEPENDS ${OSVANTI_MANPAGE}.gz)
install(FILES ${OSVANTI_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 PERMISSIONS ${OSVANTI_FILE_PERMISSIONS})

# The package's changelog.
configure_file(${OSVANTI_PACKAGING_DIR}/changelog.in ${OSVANTI_PACKAGING_OUT}/changelog @ONLY)
add_custom_command(
  OUTPUT ${OSVANTI_PACKAGING_OUT}/changelog.gz
  COMMAND ${GZIP} -9nkf ${OSVANTI_PACKAGING_OUT}/changelog
  DEPENDS ${OSVANTI_PACKAGING_OUT}/changelog
  VERBATIM)
add_custom_target(osvanti-pv-changelog ALL DEPENDS ${OSVANTI_PACKAGING_OUT}/changelog.gz)
install(FILES ${OSVANTI_PACKAGING_DIR}/copyright ${OSVANTI_PACKAGING_OUT}/changelog.gz DESTINATION ${OSVANTI_DOCDIR}
        PERMISSIONS ${OSVANTI_FILE_PERMISSIONS})
# What --record writes, field by field, for the tools that read it.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/record.md DESTINATION ${OSVANTI_DOCDIR} PERMISSIONS ${OSVANTI_FILE_PERMISSIONS})

# The Debian package: osvanti-pv_<version>_<arch>.deb, its version the program's own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${OSVANTI_PACKAGE})
set(CPACK_PACKAGE_VERSION ${OSVANTI_PV_VERSION})
set(CPACK_PACKAGE_VENDOR Osvanti)
set(CPACK_PACKAGE_CONTACT "Osvanti PV developers <pv@osvanti.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "performance verification of Tektronix TDS 400-series oscilloscopes")
# Lines of at most 80 characters, as Debian's control file wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Osvanti PV runs the performance verification of a Tektronix TDS 400-series"
       "digitizing oscilloscope over a GPIB bus: it finds the oscilloscope and the test"
       "instruments, runs the verification tests one at a time or as a full sequence,"
       "grades every measurement PASS or FAIL, keeps the results in a log and prints"
       "them. It comes with a GPIB terminal, the oscilloscope's error-log viewer and a"
       "built-in simulated bench. Real benches are reached through an NI-488.2"
       "compatible driver library, a Prologix-style GPIB adapter or a VXI-11 LAN/GPIB"
       "gateway.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.osvanti.example/dl/Osvanti_pv.htm")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQL drivers the program loads at run time (no binary names them): the default database's is needed,
# a lab server's and the print system are recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, libqt6sql6-psql")
# Serving the simulated bench as a VXI-11 gateway (--serve vxi11) registers it with rpcbind.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "rpcbind")
include(CPack)
