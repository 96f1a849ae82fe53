# The Debian package: `cpack -G DEB` in a build (scripts/package makes one
# from a clean Release build). It holds what `cmake --install` puts in
# place under /usr, the manual pages gzipped as Debian keeps them, and
# depends on the packages of the shared libraries the programs link, as
# dpkg-shlibdeps finds them. Under /usr/share/doc/flipbook it holds the
# copyright file (which `cmake --install` puts in place too) and the
# package's changelog.Debian.gz. Whoever builds the package for a
# distribution names themself with -DFB_MAINTAINER="Name <address>"; the
# address stands in the control file and the changelog.
set(FB_MAINTAINER "Flip-book developers <flipbook-maintainers@example.org>"
    CACHE STRING "The Maintainer field of the Debian package and its changelog")
# Build folders made before there was a real default keep the old one,
# which no distribution takes.
if(FB_MAINTAINER STREQUAL "Flip-book developers <flipbook@localhost>")
  set(FB_MAINTAINER "Flip-book developers <flipbook-maintainers@example.org>"
      CACHE STRING "The Maintainer field of the Debian package and its changelog" FORCE)
endif()
# The package's own revision of the release it packs: 1.0.0-1.
set(FB_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the package's version")
set(FB_DEBIAN_VERSION ${PROJECT_VERSION}-${FB_DEBIAN_REVISION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)

set(CPACK_PACKAGE_NAME flipbook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Flip-book developers")
set(CPACK_PACKAGE_CONTACT "${FB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make and play FLI flip-book animations")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME flipbook)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${FB_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the description's first line; CPack puts this text
# after it, each line indented as the control file wants it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "celbuild converts vector slides (.SLD and .SLB libraries), rendering
replay files (.RND) and pictures (PNG, GIF, animated GIF) into FLI
animations of 320 x 200 pixels and 256 colours. reelvu plays FLI and FLC
animations at a speed that can be changed while watching, shows GIF
pictures and runs slide-show scripts, with menus, a control panel and a
file requester. A thumbnailer gives FLI and FLC files their first frame as
a picture in file managers.")
# After the install into the package's staging folder: the manual pages
# gzipped there, the changelog put beside the copyright file, and the
# compilers' notes dropped from the stripped programs.
set(CPACK_FB_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.Debian)
set(CPACK_FB_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/gzip_man.cmake
    ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)

include(CPack)
