# The Windows program on the plain Win32 API, cross-built with cmake/mingw-i686.cmake.
enable_language(RC)

# Every program of this build: no mingw DLLs beside it, ASLR and DEP on.
add_link_options(-static -Wl,--dynamicbase,--nxcompat)

# The programs of this build run under Wine, each on an X display and in a prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/env/wine-run.sh)

# The Win32 API as the backend (and whatever else includes <windows.h>) uses it: wide
# characters, no min/max macros, the Windows 7 level.
add_library(win32_api INTERFACE)
target_compile_definitions(win32_api INTERFACE
  NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
target_link_libraries(win32_api INTERFACE comctl32 gdi32 user32)

# An object library: its objects go straight into each program, which settles the
# core's call to CreateWidgetSet whatever the link order.
add_library(ui_win32 OBJECT ui/win32/Win32WidgetSet.cpp ui/win32/Win32Peers.cpp)
target_link_libraries(ui_win32 PUBLIC ui_core win32_api)

# What a program carries for the window system: the icon MAINICON, the manifest (Common
# Controls 6) and the version record. The script names its files relative to res/.
function(productdemo_add_resources target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/res/ProductDemo.rc)
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${CMAKE_SOURCE_DIR}/res>)
endfunction()
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/ProductDemo.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/res/MAINICON.ico;${CMAKE_SOURCE_DIR}/res/ProductDemo.manifest")

add_executable(ProductDemo WIN32 ProductDemo.cpp)
target_link_libraries(ProductDemo PRIVATE forms ui_win32)
productdemo_add_resources(ProductDemo)

if(PRODUCTDEMO_TESTS)
  # The executable's header and resources, read back as the window system reads them.
  add_test(NAME resources
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/res/check_resources.py
                   $<TARGET_FILE:ProductDemo>)
  set_tests_properties(resources PROPERTIES LABELS resources)
endif()
