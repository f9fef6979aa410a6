# The Windows program as a zip to unpack and run: ProductDemo.exe (static, needs no DLL of
# ours), a short readme and the licence, in one folder named after the version.
#   cpack --config build-win32/CPackConfig.cmake     -> build-win32/ProductDemo-1.0.0.0-win32.zip
install(TARGETS ProductDemo RUNTIME DESTINATION .)
install(FILES res/windows/README.txt DESTINATION .)
# Notepad on older Windows shows LF-only text as one line.
configure_file(LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ProductDemo)
set(CPACK_PACKAGE_VENDOR "The ProductDemo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ProductDemo-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Into the build folder, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# The zip gets the program without its debugging information; build-win32/ keeps it.
set(CPACK_STRIP_FILES ON)
include(CPack)

if(PRODUCTDEMO_TESTS)
  # What a user unpacks, read back: the files, the readme's line ends, the program's
  # resources and that it imports no DLL that the zip does not carry.
  add_test(NAME install.zip
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/zip.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_BINARY_DIR}/tests/package-zip)
  set_tests_properties(install.zip PROPERTIES LABELS install TIMEOUT 300)
endif()
