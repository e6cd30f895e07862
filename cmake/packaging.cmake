# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack` (in the build folder) makes a Debian package of what `cmake --install` puts in place.
# Its library dependencies are read from the program by dpkg-shlibdeps; what Qt loads at run time
# (the X11 platform plugin) and the fonts the windows are measured for are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR Veskalun)
set(CPACK_PACKAGE_CONTACT "${QUORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen countdown and count-up timer in seven-segment digits")
# Each line goes out after a blank: 79 characters at most keeps it within 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvane shows a countdown or a count-up in huge red seven-segment digits on\n"
    "a black window that fills the whole screen, to be read from across a room.\n"
    "A small floating panel sets, starts, pauses and stops the count; an alarm\n"
    "sound and flashing digits say when the time is up, and an optional warning\n"
    "time starts the flashing earlier.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvane.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's Wayland plugin: where no X server answers, the program runs on Wayland itself.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
include(CPack)
