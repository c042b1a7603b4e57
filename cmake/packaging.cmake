# Installation (`cmake --install`, `make install`) and the Debian package
# (`make package`): the program, the export command line tool once it is
# built, the menu entry and the program icon in the icon theme's sizes.
# Included at the end of the top-level file, when every target exists.
include(GNUInstallDirs)

# Installing and packaging take the build as it stands: `make install` and
# `make package` of the top-level Makefile build first, and the package
# check of `make test` must not start a build while the tests run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS blattwerk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET blattwerk-export)
  install(TARGETS blattwerk-export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/resources/blattwerk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME blattwerk)
set(CPACK_PACKAGE_VENDOR "${BLW_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${BLW_COMPANY}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${BLW_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "Vordrucke auf Papier ausfüllen: für jedes Formular eine Vorlage mit dem Bild "
  "jeder Seite und den Textfeldern darauf, ausgefüllte Exemplare unter einem Namen "
  "speichern und passgenau drucken. Die Daten liegen in einer Firebird-Datenbank, "
  "eingebettet oder auf einem Server.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the program links against (Qt, the Firebird client) come
# from dpkg-shlibdeps; named here are Poppler's Qt binding (the PDF page
# import), what the program loads at run time: the embedded Firebird engine
# and Qt's German texts, and SANE (without it only scanning is missing).
# QtKeychain comes from dpkg-shlibdeps; it loads libsecret at run time to
# reach the desktop's secret store (without it the password stays in the
# owner-only settings file).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpoppler-qt6-3, firebird3.0-server-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsane1, libsecret-1-0")
include(CPack)

# Part of `make test`: builds the package from this build and checks it.
add_test(NAME package_deb COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-package ${CMAKE_BINARY_DIR})
set_tests_properties(package_deb PROPERTIES TIMEOUT 120)
