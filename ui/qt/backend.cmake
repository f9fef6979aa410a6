# The Linux backend on Qt 6 Widgets: what the programs, the tests and the benchmarks of a
# build with PRODUCTDEMO_BACKEND=qt need. See ui/README.md for what every backend file offers.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

# Built the way Debian builds its packages; before any target, so that all get it.
include(${CMAKE_SOURCE_DIR}/cmake/Hardening.cmake)

# An object library: its objects go straight into each program, which settles the
# core's call to CreateWidgetSet whatever the link order.
add_library(ui_backend OBJECT ${CMAKE_SOURCE_DIR}/ui/qt/QtWidgetSet.cpp
                              ${CMAKE_SOURCE_DIR}/ui/qt/QtPeers.cpp
                              ${CMAKE_SOURCE_DIR}/ui/qt/QtLabelMeasure.cpp
                              ${CMAKE_SOURCE_DIR}/ui/qt/QtDisplay.cpp)
target_link_libraries(ui_backend PUBLIC ui_core Qt6::Widgets PRIVATE PkgConfig::XCB)

set(productdemo_icon_files)
foreach(size 16 24 32 48 256)
  list(APPEND productdemo_icon_files ${CMAKE_SOURCE_DIR}/res/icon/MAINICON-${size}.png)
endforeach()

# MAINICON's images decoded at build time, as the program would decode them at start-up
# (ui/qt/QtIconPixels.h, written by tools/iconpixels/): the programs embed these,
# uncompressed, and use them in place.
add_executable(qt_icon_pixels ${CMAKE_SOURCE_DIR}/tools/iconpixels/qt_icon_pixels.cpp)
target_include_directories(qt_icon_pixels PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(qt_icon_pixels PRIVATE Qt6::Gui)
set(productdemo_icon_pixels)
foreach(size 16 24 32 48 256)
  set(pixels ${CMAKE_BINARY_DIR}/icon/MAINICON-${size}.pixels)
  add_custom_command(OUTPUT ${pixels}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
                     COMMAND qt_icon_pixels ${CMAKE_SOURCE_DIR}/res/icon/MAINICON-${size}.png ${pixels}
                     DEPENDS qt_icon_pixels ${CMAKE_SOURCE_DIR}/res/icon/MAINICON-${size}.png
                     COMMENT "Decoding MAINICON-${size}.png")
  list(APPEND productdemo_icon_pixels ${pixels})
endforeach()
add_custom_target(productdemo_icon_pixels DEPENDS ${productdemo_icon_pixels})

# A program on this backend: the backend's objects and MAINICON's images as Qt resources.
function(productdemo_add_program target)
  target_link_libraries(${target} PRIVATE ui_backend)
  add_dependencies(${target} productdemo_icon_pixels)
  qt_add_resources(${target} "${target}_icon" PREFIX "/" BASE ${CMAKE_BINARY_DIR}
                   FILES ${productdemo_icon_pixels} OPTIONS --no-compress)
endfunction()

# Installing and packing the program (the .deb).
function(productdemo_backend_package)
  include(${CMAKE_SOURCE_DIR}/cmake/Install.cmake)
endfunction()

# --- Tests: the driver that acts as a user through Qt's own input path, how a test program
# of this backend is run, and the tests that only this backend has.
function(productdemo_backend_test_support target)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/QtTestDriver.cpp)
  target_link_libraries(${target} PUBLIC Qt6::Test Qt6::Widgets)
endfunction()

# Each test of a GoogleTest program, with its label and time-out; on Qt's offscreen platform.
function(productdemo_discover_tests target label timeout)
  gtest_discover_tests(${target} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
                       TIMEOUT ${timeout} LABELS ${label})
endfunction()

# The soak test's reading of the process's own use of memory and handles.
function(productdemo_backend_soak target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/soak/UsageQt.cpp)
endfunction()

function(productdemo_backend_tests)
  set(tests ${CMAKE_SOURCE_DIR}/tests)
  set(out ${CMAKE_BINARY_DIR}/tests)
  # The real program on an X server and window manager of its own (tests/env/display.sh),
  # driven from outside with xdotool; one display per test class, so they can run in parallel.
  foreach(case IN ITEMS Startup ProductWindow Density End)
    string(TOLOWER ${case} name)
    add_test(NAME x11.${name}
             COMMAND /usr/bin/python3 ${tests}/x11/test_x11.py $<TARGET_FILE:ProductDemo> ${case}Test)
    set_tests_properties(x11.${name} PROPERTIES LABELS x11 TIMEOUT 300
                         ENVIRONMENT X11_TEST_OUTPUT=${out}/x11
                         SKIP_REGULAR_EXPRESSION "OK \\(skipped=")
  endforeach()

  # The display going away under the running program (the X server killed, the connection
  # killed by xkill, the compositor killed) in each of its states: one line, exit code 1.
  add_executable(display_gone_probe ${tests}/x11/DisplayGoneProbe.cpp)
  target_link_libraries(display_gone_probe PRIVATE forms test_support)
  productdemo_add_program(display_gone_probe)
  foreach(platform IN ITEMS x11 wayland)
    if(platform STREQUAL "x11")
      set(class X11Test)
    else()
      set(class WaylandTest)
    endif()
    add_test(NAME ${platform}.displaygone
             COMMAND /usr/bin/python3 ${tests}/x11/test_display_gone.py
                     $<TARGET_FILE:display_gone_probe> ${class})
    set_tests_properties(${platform}.displaygone PROPERTIES LABELS ${platform} TIMEOUT 120
                         SKIP_REGULAR_EXPRESSION "OK \\(skipped=")
  endforeach()

  # No display to open: one plain line and exit code 1, on X11 and Wayland alike.
  add_test(NAME x11.nodisplay
           COMMAND /usr/bin/python3 ${tests}/x11/test_no_display.py $<TARGET_FILE:ProductDemo>)
  set_tests_properties(x11.nodisplay PROPERTIES LABELS x11 TIMEOUT 120
                       SKIP_REGULAR_EXPRESSION "OK \\(skipped=")

  # Chinese typed through an input method (fcitx5's pinyin), on a D-Bus session of its own.
  add_test(NAME x11.inputmethod
           COMMAND dbus-run-session -- /usr/bin/python3 ${tests}/x11/test_input_method.py
                   $<TARGET_FILE:ProductDemo>)
  set_tests_properties(x11.inputmethod PROPERTIES LABELS x11 TIMEOUT 300
                       SKIP_REGULAR_EXPRESSION "OK \\(skipped=")

  # As a screen reader meets the program: its AT-SPI tree and whole requests through
  # accessibility actions, inside a D-Bus session of its own with the AT-SPI bus; on X11, and
  # on a headless weston (where the test also reads the Wayland protocol the program speaks).
  foreach(platform IN ITEMS xcb wayland)
    if(platform STREQUAL "xcb")
      set(name a11y.x11)
      set(label a11y)
    else()
      set(name wayland.a11y)
      set(label wayland)
    endif()
    add_test(NAME ${name}
             COMMAND dbus-run-session -- /usr/bin/python3 ${tests}/a11y/test_a11y.py
                     $<TARGET_FILE:ProductDemo> --platform ${platform})
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 300
                         SKIP_REGULAR_EXPRESSION "OK \\(skipped=")
  endforeach()

  # End to end: one table of scenarios (e2e/test_e2e.py) that the Windows build runs against
  # ProductDemo.exe too; a display of its own for each screen density.
  foreach(dpi IN ITEMS 96 144)
    add_test(NAME e2e.linux.${dpi}dpi
             COMMAND /usr/bin/python3 ${tests}/e2e/test_e2e.py --linux $<TARGET_FILE:ProductDemo> --dpi ${dpi})
    set_tests_properties(e2e.linux.${dpi}dpi PROPERTIES LABELS e2e TIMEOUT 300
                         SKIP_REGULAR_EXPRESSION "OK \\(skipped=")
  endforeach()

  # The icon files and the resource checker itself (building throwaway executables with mingw
  # where it is installed).
  add_test(NAME resources.files
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/resources/test_resources.py)
  set_tests_properties(resources.files PROPERTIES LABELS resources)

  # What we ship: the .deb (made with CPack, see cmake/Install.cmake), then that package
  # installed on this machine, started, closed and removed (root only, skipped otherwise).
  set(deb_dir ${out}/package)
  add_test(NAME install.package COMMAND ${tests}/package/deb.sh ${CMAKE_BINARY_DIR} ${deb_dir})
  add_test(NAME install.system COMMAND ${tests}/package/install.sh ${deb_dir})
  set_tests_properties(install.package PROPERTIES LABELS install TIMEOUT 300
                       FIXTURES_SETUP productdemo_deb RESOURCE_LOCK productdemo_deb)
  set_tests_properties(install.system PROPERTIES LABELS install TIMEOUT 900 SKIP_RETURN_CODE 77
                       FIXTURES_REQUIRED productdemo_deb RESOURCE_LOCK productdemo_deb)

  # The hardening of cmake/Hardening.cmake, read back from the program.
  set(fortify $<IF:$<AND:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<NOT:$<BOOL:${PRODUCTDEMO_SANITIZE}>>>,fortify,no-fortify>)
  add_test(NAME hardening
           COMMAND ${tests}/package/check_hardening.py $<TARGET_FILE:ProductDemo>
                   ${CMAKE_BINARY_DIR}/compile_commands.json ${fortify} ${PRODUCTDEMO_HARDENING_FLAGS})
  set_tests_properties(hardening PROPERTIES LABELS hardening)
endfunction()

# --- Benchmarks (bench/run.sh): ours beside the same windows written straight on Qt. Each
# start-up program carries what it uses and no more (no QtTest); the cycle programs click
# through QtTest as the behaviour tests do, ours through their test driver.
function(productdemo_backend_benchmarks)
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  set(bench ${CMAKE_SOURCE_DIR}/bench)
  productdemo_our_benchmarks(${bench}/bench_startup_qt.cpp ${bench}/BenchQt.cpp)

  add_executable(reference_startup ${bench}/reference_qt_startup.cpp)
  add_executable(reference_cycles ${bench}/reference_qt_cycles.cpp ${bench}/BenchQt.cpp)
  target_link_libraries(reference_startup PRIVATE Qt6::Widgets)
  target_link_libraries(reference_cycles PRIVATE Qt6::Widgets Qt6::Test)
  foreach(t reference_startup reference_cycles)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
    # MAINICON as the program carries it, without our layer.
    qt_add_resources(${t} "${t}_icon" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}
                     FILES ${productdemo_icon_files})
  endforeach()
endfunction()
