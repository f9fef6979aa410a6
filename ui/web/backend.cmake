# The browser backend: the forms compiled to WebAssembly with Emscripten, their windows and
# controls elements of a page (ui/web/index.html, ui/web/WebDom.js). What the programs, the
# tests and the benchmarks of a build with PRODUCTDEMO_BACKEND=web need. See ui/README.md for
# what every backend file offers.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "The web backend is built with Emscripten: configure with "
          "-DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake")
endif()

set(web_dir ${CMAKE_SOURCE_DIR}/ui/web)

# C++ exceptions are on (the core reports them in the error box); Emscripten's default
# leaves catching them out.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# GoogleTest for this build (tests/CMakeLists.txt adds it from /usr/src/googletest): the
# program has one thread.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)

# Test programs run in headless chromium, through tests/support/WebTestRunner.mjs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/WebTestRunner.mjs)

# An object library: its objects go straight into each program, which settles the core's
# call to CreateWidgetSet whatever the link order.
add_library(ui_backend OBJECT ${web_dir}/WebWidgetSet.cpp ${web_dir}/WebPeers.cpp)
target_link_libraries(ui_backend PUBLIC ui_core)
# Asyncify lets the message loop sleep while the browser runs, so a modal display's loop and
# the error box block as on the desktop; nested loops need more than the default stack for
# what is unwound. The memory grows with what the user types (a name of 100,000 characters).
target_link_options(ui_backend INTERFACE
  "SHELL:--js-library ${web_dir}/WebDom.js"
  "SHELL:--js-library ${web_dir}/WebWindows.js"
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=[pd_wait,pd_await_promise]"
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=1)
set_property(TARGET ui_backend APPEND PROPERTY INTERFACE_LINK_DEPENDS ${web_dir}/WebDom.js
             ${web_dir}/WebWindows.js)

# A program on this backend: the backend's objects and the page's script.
function(productdemo_add_program target)
  target_link_libraries(${target} PRIVATE ui_backend)
endfunction()

# The site: a folder of static files that any web server can host.
function(productdemo_backend_package)
  set(site ${CMAKE_BINARY_DIR}/site)
  set_target_properties(ProductDemo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})
  # The program reads no files: no file system in it, which keeps the page small.
  target_link_options(ProductDemo PRIVATE -sFILESYSTEM=0)
  configure_file(${web_dir}/index.html ${site}/index.html COPYONLY)
  configure_file(${CMAKE_SOURCE_DIR}/res/icon/MAINICON-32.png ${site}/MAINICON-32.png COPYONLY)
endfunction()

# --- Tests: the driver sends real input through the browser (Playwright), so inert windows
# and the focus rules apply as for a user.
function(productdemo_backend_test_support target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/WebTestDriver.cpp)
  target_link_libraries(${target} PRIVATE gtest)
endfunction()

# Listed when ctest runs rather than after the build, as listing starts chromium too.
function(productdemo_discover_tests target label timeout)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT ${timeout} LABELS ${label})
endfunction()

function(productdemo_backend_soak target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/soak/UsageWeb.cpp)
endfunction()

# The end-to-end tests of the served page, where they are.
function(productdemo_backend_tests)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/web/tests.cmake)
    include(${CMAKE_SOURCE_DIR}/tests/web/tests.cmake)
  endif()
endfunction()

# The web benchmarks drive the served page from outside (bench/); nothing to build here.
function(productdemo_backend_benchmarks)
endfunction()
