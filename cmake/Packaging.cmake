# SPDX-License-Identifier: GPL-3.0-or-later
# What an installation holds besides the programs (the manual page, the AppStream
# metainfo, the PNG icons rendered from the SVG, the copyright file) and the Debian
# package that CPack builds from it (`make package`). Included last from the top
# CMakeLists, so that every install() rule of the programs is already known.

option(TIMBRAL_PACKAGE "Fail the configuration when a tool the package needs is missing" OFF)

# The project's public identity, in one place: the package's Homepage and
# Maintainer, the AppStream component id (the reverse of the home page's domain)
# and the metainfo's name. These are placeholders until the project has an address.
set(TIMBRAL_HOMEPAGE "https://timbral.example.org/" CACHE STRING "Home page of the project")
set(TIMBRAL_MAINTAINER "Timbral maintainers <maintainers@timbral.example.org>"
    CACHE STRING "Maintainer of the Debian package")
set(TIMBRAL_APPSTREAM_ID "org.example.timbral")

# The date of this version, for the metainfo's release and the manual page:
# SOURCE_DATE_EPOCH when the builder sets it (reproducible builds), else the time
# of the last commit, else today. string(TIMESTAMP) itself honours SOURCE_DATE_EPOCH.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                        OUTPUT_VARIABLE _timbral_commit_time
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _timbral_git)
    endif()
    if(GIT_FOUND AND _timbral_git EQUAL 0 AND _timbral_commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${_timbral_commit_time}")
        string(TIMESTAMP TIMBRAL_RELEASE_DATE "%Y-%m-%d" UTC)
        string(TIMESTAMP TIMBRAL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
        unset(ENV{SOURCE_DATE_EPOCH})
    endif()
endif()
if(NOT TIMBRAL_RELEASE_DATE)
    string(TIMESTAMP TIMBRAL_RELEASE_DATE "%Y-%m-%d" UTC)
    string(TIMESTAMP TIMBRAL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

set(_timbral_data "${PROJECT_BINARY_DIR}/packaging")
set(_timbral_icon "${PROJECT_SOURCE_DIR}/shell/data/timbral.svg")

# AppStream metainfo, named after its component id as AppStream expects.
configure_file(packaging/timbral.metainfo.xml.in
               "${_timbral_data}/${TIMBRAL_APPSTREAM_ID}.metainfo.xml" @ONLY)
install(FILES "${_timbral_data}/${TIMBRAL_APPSTREAM_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page, compressed as Debian installs manual pages. gzip -n keeps the
# file's name and time out of the archive, so that the same page gives the same bytes.
configure_file(packaging/timbral.1.in "${_timbral_data}/timbral.1" @ONLY)
add_custom_command(OUTPUT "${_timbral_data}/timbral.1.gz"
                   COMMAND gzip -9 -n -f -k "${_timbral_data}/timbral.1"
                   DEPENDS "${_timbral_data}/timbral.1" packaging/timbral.1.in
                   COMMENT "Compressing the manual page timbral(1)" VERBATIM)
add_custom_target(timbral_manpage ALL DEPENDS "${_timbral_data}/timbral.1.gz")
install(FILES "${_timbral_data}/timbral.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# PNG icons for the sizes that menus and docks ask for, rendered from the one SVG
# (rendered files are not kept in the repository).
find_program(TIMBRAL_RSVG_CONVERT rsvg-convert)
if(TIMBRAL_RSVG_CONVERT)
    set(_timbral_pngs)
    foreach(size 48 64 128)
        set(png "${_timbral_data}/icons/${size}x${size}/timbral.png")
        add_custom_command(OUTPUT "${png}"
                           COMMAND ${CMAKE_COMMAND} -E make_directory "${_timbral_data}/icons/${size}x${size}"
                           COMMAND "${TIMBRAL_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${_timbral_icon}"
                           DEPENDS "${_timbral_icon}"
                           COMMENT "Rendering the ${size} px icon" VERBATIM)
        list(APPEND _timbral_pngs "${png}")
        install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(timbral_icons ALL DEPENDS ${_timbral_pngs})
elseif(TIMBRAL_PACKAGE)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to render the icons")
else()
    message(STATUS "rsvg-convert not found: the PNG icons are left out of the installation")
endif()

# The package's changelog, as Debian keeps it for a package without a separate
# Debian revision: /usr/share/doc/timbral/changelog.gz, compressed without a name or time.
configure_file(packaging/changelog.in "${_timbral_data}/changelog" @ONLY)
add_custom_command(OUTPUT "${_timbral_data}/changelog.gz"
                   COMMAND gzip -9 -n -f -k "${_timbral_data}/changelog"
                   DEPENDS "${_timbral_data}/changelog" packaging/changelog.in
                   COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(timbral_changelog ALL DEPENDS "${_timbral_data}/changelog.gz")
install(FILES "${_timbral_data}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What lintian is told to pass over, and why (in the file).
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME timbral)

# Debian's copyright file, pointing at the licence text every Debian system holds.
configure_file(packaging/copyright.in "${_timbral_data}/copyright" @ONLY)
install(FILES "${_timbral_data}/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME timbral)
set(CPACK_PACKAGE_VENDOR "Timbral")
set(CPACK_PACKAGE_CONTACT "${TIMBRAL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calculator for designers of secondary power supplies")
# The long description, one line of the control file per line here.
set(CPACK_PACKAGE_DESCRIPTION "\
Timbral (Тимбрал) computes what the parts of a power supply must be: the
transformer, diodes, choke, capacitors and transistor. It covers mains
rectifiers with an inductive-input filter, a capacitive-input filter or a
rectangular-waveform supply, and switching step-down, polarity-inverting and
step-up stabilizers. The interface and the reports are in Russian. Reports
can be printed, and every calculation also runs from the command line.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIMBRAL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TIMBRAL_HOMEPAGE}")
# Depends comes from the shared libraries the programs link (dpkg-shlibdeps), and
# CUPS's, which the window opens on its first print job.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ngspice's library, which the simulation check opens when it is asked for: the
# check is one of the program's main features, so the package depends on it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2, libngspice0")
# What the libraries do not name: the fonts the window and the report are drawn
# with (Arial's metric twin, a fixed-pitch face with Cyrillic letters), Qt's SVG
# icon engine and the Russian texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation2, fonts-dejavu-core, libqt6svg6, qt6-translations-l10n")
include(CPack)
