# Installing the Linux program and packing it as a .deb: the binary, its desktop entry,
# MAINICON in the hicolor theme and the AppStream metainfo, under one application id.
include(GNUInstallDirs)

set(PRODUCTDEMO_APP_ID io.github.productdemo.ProductDemo)

install(TARGETS ProductDemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES res/linux/${PRODUCTDEMO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/linux/${PRODUCTDEMO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 256)
  install(FILES res/icon/MAINICON-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${PRODUCTDEMO_APP_ID}.png)
endforeach()
# Where Debian looks for a package's licence.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/productdemo RENAME copyright)

# The manual page and the changelog, compressed as Debian ships them (gzip -9n: no name or
# time stamp inside, so the same sources give the same bytes).
set(productdemo_doc ${CMAKE_BINARY_DIR}/doc)
configure_file(res/linux/changelog.in ${productdemo_doc}/changelog @ONLY)
set(productdemo_gzipped)
foreach(input ${CMAKE_SOURCE_DIR}/res/linux/ProductDemo.1 ${productdemo_doc}/changelog)
  get_filename_component(name ${input} NAME)
  set(output ${productdemo_doc}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${input} ${output}
                     DEPENDS ${input} VERBATIM)
  list(APPEND productdemo_gzipped ${output})
endforeach()
add_custom_target(productdemo_docs ALL DEPENDS ${productdemo_gzipped})
install(FILES ${productdemo_doc}/ProductDemo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${productdemo_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/productdemo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME productdemo)
set(CPACK_PACKAGE_VENDOR "The ProductDemo developers")
set(CPACK_PACKAGE_CONTACT "ProductDemo developers <dev@productdemo.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pass a result from a secondary window back through an event")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Into the build folder, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# The package gets the binary without its debugging information; build/ keeps it.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary above it, as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small program with two windows that shows one clean way of passing a
result from a secondary window back to the window that opened it: through
an event, with a dependency that runs one way only.")
# Libraries are read off the binary by dpkg-shlibdeps; the Chinese captions need a CJK font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform lets a Wayland desktop run the program natively, not via XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-wayland")

include(CPack)
