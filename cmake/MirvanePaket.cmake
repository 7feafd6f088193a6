# The Debian package (./paket.sh): what `cmake --install` lays out, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirvane)
set(CPACK_PACKAGE_VENDOR Mirvane)
set(CPACK_PACKAGE_CONTACT "Mirvane <destek@mirvane.com.tr>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "UDF belgeleri ve e-imza için masaüstü programı")
# Lines of the long description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "UYAP'ın UDF belgelerini ve yaygın dosya türlerini açar, UDF\n\
belgelerini düzenler, PDF olarak kaydeder ve nitelikli e-imza kartlarıyla\n\
imzalar.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://mirvane.com.tr")
# Linked libraries are found by dpkg-shlibdeps. What is loaded at run time
# is named here: the Qt platform plugins (no window without them) and the
# PC/SC library, bound when a card is first used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libpcsclite1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pcscd, qt6-image-formats-plugins, qt6-wayland")
# The menu, icon and MIME databases are refreshed by the file triggers of
# desktop-file-utils, hicolor-icon-theme and shared-mime-info, so the package
# has no maintainer scripts (the library's folder keeps CPack from adding
# ldconfig calls, which a private library does not need).

include(CPack)
