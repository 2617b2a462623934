# The Debian package (`make package`). Dependencies on shared libraries come from dpkg-shlibdeps;
# the two below are loaded as Qt plugins at run time, which shlibdeps cannot see: the platform
# plugins (without them no window opens) and the SVG image plugin the program icon needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velocast)
set(CPACK_PACKAGE_VENDOR "The Velocast developers")
set(CPACK_PACKAGE_CONTACT "The Velocast developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "announces a web site to FFA link pages and search engines")
set(CPACK_PACKAGE_DESCRIPTION [[
Velocast posts a short record about a web site to every FFA (Free For All) link page in its
engine database and submits the address to a search-engine submission service, from its
window or from a terminal with velocast-cli. The package also holds velocast-sandbox, a local
stand-in for those servers.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")

include(CPack)
