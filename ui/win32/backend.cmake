# The Windows backend on the plain Win32 API, cross-built with cmake/mingw-i686.cmake: what the
# programs, the tests and the benchmarks of a build with PRODUCTDEMO_BACKEND=win32 need. See
# ui/README.md for what every backend file offers.
if(NOT WIN32)
  message(FATAL_ERROR "The win32 backend is cross-built: configure with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake")
endif()
enable_language(RC)
enable_language(C)  # the benchmarks' reference in plain C

# Every program of this build: no mingw DLLs beside it, ASLR and DEP on.
add_link_options(-static -Wl,--dynamicbase,--nxcompat)

# Optimised for size: the program is a statically linked download, and under Wine its time
# goes to the server, not to its own code. -Os takes 10 % off the stripped program; section
# garbage collection saved 0.3 % more and LTO does not build at -Os with this compiler
# (an internal compiler error), so neither is used.
set(PRODUCTDEMO_WIN32_SIZE_OPTION $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
add_compile_options(${PRODUCTDEMO_WIN32_SIZE_OPTION})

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
add_library(ui_backend OBJECT ${CMAKE_SOURCE_DIR}/ui/win32/Win32WidgetSet.cpp
                              ${CMAKE_SOURCE_DIR}/ui/win32/Win32Peers.cpp)
target_link_libraries(ui_backend PUBLIC ui_core win32_api)

# What a program carries for the window system: the icon MAINICON, the manifest (Common
# Controls 6) and the version record. The script names its files relative to res/.
function(productdemo_add_resources target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/res/ProductDemo.rc)
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${CMAKE_SOURCE_DIR}/res>)
endfunction()
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/ProductDemo.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/res/MAINICON.ico;${CMAKE_SOURCE_DIR}/res/ProductDemo.manifest")

# A program on this backend: the backend's objects and the executable's resources.
function(productdemo_add_program target)
  target_link_libraries(${target} PRIVATE ui_backend)
  productdemo_add_resources(${target})
endfunction()

# The zip to unpack and run, and the executable's resources read back.
function(productdemo_backend_package)
  include(${CMAKE_SOURCE_DIR}/cmake/PackageWin32.cmake)
  if(PRODUCTDEMO_TESTS)
    add_test(NAME resources
             COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/resources/check_resources.py
                     $<TARGET_FILE:ProductDemo>)
    set_tests_properties(resources PROPERTIES LABELS resources)
  endif()
endfunction()

# --- Tests, run under Wine through the build's emulator, tests/env/wine-run.sh: each test on
# an X display and in a Wine prefix of its own.
function(productdemo_backend_test_support target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/Win32TestDriver.cpp)
  # GoogleTest: the driver fails the test when an action that it runs throws.
  target_link_libraries(${target} PUBLIC win32_api PRIVATE gtest)
endfunction()

# Listed when ctest runs rather than after the build, as listing starts Wine too.
function(productdemo_discover_tests target label timeout)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
                       PROPERTIES TIMEOUT ${timeout} LABELS ${label})
endfunction()

function(productdemo_backend_soak target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/soak/UsageWin32.cpp)
  target_link_libraries(${target} PRIVATE psapi)
endfunction()

function(productdemo_backend_tests)
  set(tests ${CMAKE_SOURCE_DIR}/tests)
  # The loaded common controls are the version-6 assembly that the manifest asks for.
  target_sources(unit_tests PRIVATE ${tests}/win32/CommonControlsTest.cpp)
  # The forms once more on a screen of 144 pixels per inch: the windows must follow the layouts.
  gtest_discover_tests(forms_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 TEST_SUFFIX .144dpi
                       PROPERTIES ENVIRONMENT WINE_RUN_DPI=144 TIMEOUT 180 LABELS behaviour)

  # The start-up show command (maximised, minimised without activation, normal), with
  # ProductDemo.exe started by CreateProcess as a shell would, under the same Wine session.
  add_executable(startup_tests ${tests}/win32/StartupTest.cpp)
  target_link_libraries(startup_tests PRIVATE win32_api gtest)
  add_test(NAME startup.showcommand COMMAND startup_tests ProductDemo.exe
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(startup.showcommand PROPERTIES LABELS behaviour TIMEOUT 300)

  # What a screen reader gets through oleacc: the focus event at start, the names and values
  # of both windows' controls (the product window opened by a real click).
  add_executable(accessibility_tests ${tests}/win32/AccessibilityTest.cpp)
  target_include_directories(accessibility_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(accessibility_tests PRIVATE win32_api gtest test_fixtures oleacc oleaut32 ole32
                                                    uuid)
  add_test(NAME a11y.oleacc COMMAND accessibility_tests ProductDemo.exe
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(a11y.oleacc PROPERTIES LABELS a11y TIMEOUT 300)

  # On dense screens: the process is DPI-aware, its windows and controls exactly the stored
  # sizes scaled by the density (the manifest declares no awareness; the backend does).
  add_executable(density_tests ${tests}/win32/DensityTest.cpp)
  target_include_directories(density_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(density_tests PRIVATE win32_api gtest test_fixtures)
  foreach(dpi IN ITEMS 144 192)
    add_test(NAME density.${dpi}dpi COMMAND density_tests ProductDemo.exe ${dpi}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(density.${dpi}dpi PROPERTIES LABELS behaviour TIMEOUT 300
                         ENVIRONMENT WINE_RUN_DPI=${dpi})
  endforeach()

  # The X server going away under the running program, or its connection killed by xkill, in
  # each of its states: Wine's one line and exit code 1. Started with `wine` by the test itself,
  # each case on a display and in a Wine prefix of its own.
  add_executable(display_gone_probe ${tests}/x11/DisplayGoneProbe.cpp)
  target_link_libraries(display_gone_probe PRIVATE forms test_support)
  productdemo_add_program(display_gone_probe)
  add_test(NAME wine.displaygone
           COMMAND /usr/bin/python3 ${tests}/x11/test_display_gone.py
                   $<TARGET_FILE:display_gone_probe> WineTest)
  set_tests_properties(wine.displaygone PROPERTIES LABELS e2e TIMEOUT 180
                       SKIP_REGULAR_EXPRESSION "OK \\(skipped=")

  # End to end: the Linux build's scenarios against ProductDemo.exe, started with
  # `wine` by the host's python itself (not through the emulator), on a display and in a Wine
  # prefix of its own for each screen density.
  foreach(dpi IN ITEMS 96 144)
    add_test(NAME e2e.windows.${dpi}dpi
             COMMAND /usr/bin/python3 ${tests}/e2e/test_e2e.py --windows $<TARGET_FILE:ProductDemo> --dpi ${dpi})
    set_tests_properties(e2e.windows.${dpi}dpi PROPERTIES LABELS e2e TIMEOUT 600
                         SKIP_REGULAR_EXPRESSION "OK \\(skipped=")
  endforeach()
endfunction()

# --- Benchmarks (bench/run-wine.sh): wall-clock only, under Wine. Console programs, so that
# their figures reach stdout; the same resources and flags as the program. The reference's
# windows also as programs that ship (GUI, nothing of the benchmarks), in C and in C++, for the
# size of ProductDemo.exe beside them.
function(productdemo_backend_benchmarks)
  set(bench ${CMAKE_SOURCE_DIR}/bench)
  productdemo_our_benchmarks(${bench}/bench_startup_win32.cpp ${bench}/BenchWin32.cpp)

  configure_file(${bench}/reference_win32.c ${CMAKE_CURRENT_BINARY_DIR}/reference_win32_cxx.cpp
                 COPYONLY)
  add_executable(reference_startup ${bench}/reference_win32_startup.cpp)
  add_executable(reference_cycles ${bench}/reference_win32_cycles.cpp ${bench}/BenchWin32.cpp)
  add_executable(reference_plain_c WIN32 ${bench}/reference_win32.c)
  add_executable(reference_plain_cxx WIN32 ${CMAKE_CURRENT_BINARY_DIR}/reference_win32_cxx.cpp)
  foreach(t reference_startup reference_cycles reference_plain_c reference_plain_cxx)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${t} PRIVATE win32_api)
    productdemo_add_resources(${t})
  endforeach()
  # Where the bytes of each program that ships go (bench/sizes.py reads the maps).
  foreach(t ProductDemo reference_plain_c reference_plain_cxx)
    target_link_options(${t} PRIVATE -Wl,-Map=$<TARGET_FILE:${t}>.map)
  endforeach()
endfunction()
