# Installation (`cmake --install`, `make install`) and the Debian package
# (`make package`): the program, the command line tools once they are
# built, the menu entry and the program icon in the icon theme's sizes.
# Included at the end of the top-level file, when every target exists.
include(GNUInstallDirs)

# Installing and packaging take the build as it stands: `make install` and
# `make package` of the top-level Makefile build first, and the package
# check of `make test` must not start a build while the tests run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS blattwerk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(_tool blattwerk-export blattwerk-import)
  if(TARGET ${_tool})
    install(TARGETS ${_tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/blattwerk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Who answers for the package (Debian wants a name with an address).
set(BLW_MAINTAINER "NVX-Software <info@nvx-software.de>" CACHE STRING "Maintainer of the Debian package")

# Manual pages and the documents a Debian package carries, compressed as
# Debian wants them (gzip -9n: no name, no time stamp, the same bytes each build).
# A Debian revision of its own: the package is built from the program's
# sources, not from a Debian source package of the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(BLW_PACKAGE_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog ${CMAKE_BINARY_DIR}/package/changelog.Debian @ONLY)
set(_blw_gz)
foreach(_src IN ITEMS resources/man/blattwerk.1 resources/man/blattwerk-export.1 resources/man/blattwerk-import.1)
  get_filename_component(_name ${_src} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/${_name}.gz
                     COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/${_src} > ${CMAKE_BINARY_DIR}/package/${_name}.gz
                     DEPENDS ${CMAKE_SOURCE_DIR}/${_src} VERBATIM)
  list(APPEND _blw_gz ${CMAKE_BINARY_DIR}/package/${_name}.gz)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz
                   COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/package/changelog.Debian > ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.Debian VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${_blw_gz} ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz)
install(FILES ${_blw_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/blattwerk)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME blattwerk)
set(CPACK_PACKAGE_VENDOR "${BLW_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${BLW_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BLW_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${BLW_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "Vordrucke auf Papier ausfüllen: für jedes Formular eine Vorlage mit dem Bild"
  "jeder Seite und den Textfeldern darauf, ausgefüllte Exemplare unter einem"
  "Namen speichern und passgenau drucken. Die Daten liegen in einer"
  "Firebird-Datenbank, eingebettet oder auf einem Server.")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the program links against (Qt, the Firebird client,
# Poppler's Qt binding for the PDF page import) come from dpkg-shlibdeps,
# and only from there (a library named twice is a fault of the package);
# named here is what the program loads at run time: the embedded Firebird
# engine, Qt's German texts and the Liberation fonts (metric-compatible with the
# Arial, Times New Roman and Courier New that forms name), and SANE (without
# it only scanning is missing).
# QtKeychain comes from dpkg-shlibdeps; it loads libsecret at run time to
# reach the desktop's secret store (without it the password stays in the
# owner-only settings file).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, qt6-translations-l10n, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsane1, libsecret-1-0")
include(CPack)

# Part of `make test`: builds the package from this build and checks it.
add_test(NAME package_deb COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-package ${CMAKE_BINARY_DIR})
set_tests_properties(package_deb PROPERTIES TIMEOUT 120)
