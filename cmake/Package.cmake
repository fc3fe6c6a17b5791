# The Debian package a clinic installs: the programs and the knowledge data in
# /opt/hengsu (the source of each user's own installation, made at the first
# start), the launcher /usr/bin/hengsu, the menu entry and its icon.
set(HS_PROGRAM_FOLDER /opt/hengsu)
install(TARGETS hengsu renova hengsu-admin hengsu-tongue
  RUNTIME DESTINATION ${HS_PROGRAM_FOLDER})
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/knowledge/ DESTINATION ${HS_PROGRAM_FOLDER}/knowledge
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/hengsu-launcher.sh DESTINATION bin RENAME hengsu)
# Administrators reach the maintenance tool by name.
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ${HS_PROGRAM_FOLDER}/hengsu-admin
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/hengsu-admin\" SYMBOLIC)")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/hengsu.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/hengsu.svg
  DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hengsu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "hengsu maintainers <support@hengsu.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "衡素诊疗台 - workstation for Traditional Chinese Medicine clinics")
set(CPACK_PACKAGE_DESCRIPTION
  "Sign-in, patients and visits, symptom collection, rule-based syndrome differentiation,\n formulas, herbal, patent-medicine and acupuncture orders, printing and records,\n on an embedded database or a clinic chain's central PostgreSQL server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries' own dependencies do not name: Qt's database drivers and
# window-system plugins, the Chinese faces (the printed sheets' among them) and Qt's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-noto-cjk, fonts-arphic-gbsn00lp, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
