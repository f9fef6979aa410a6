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
# leaves catching them out. They are WebAssembly's own: no call through JavaScript for each
# call that may throw. Asyncify meets them only with a newer Binaryen than Debian's, which
# tools/binaryen pins (scripts/install-deps.sh web installs it); the links run with its
# wasm-opt first on PATH, where Emscripten 3.1.6 looks.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
set(binaryen_bin ${CMAKE_SOURCE_DIR}/tools/binaryen/bin)
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/tools/binaryen/node_modules/binaryen/bin/wasm-opt)
  message(FATAL_ERROR "The web build needs the Binaryen of tools/binaryen: run scripts/install-deps.sh web")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${binaryen_bin}/with-wasm-opt)
# Emscripten 3.1.6 turns the compiler's inlining off at -Os and -Oz (INLINING_LIMIT), which
# leaves every accessor of the standard library an out-of-line call: hundreds more functions
# for the browser to compile on the way to the first window, and slower code everywhere.
# Inlining as clang's -Os does is both smaller and quicker.
add_compile_options(-sINLINING_LIMIT=0)

# GoogleTest for this build (tests/CMakeLists.txt adds it from /usr/src/googletest): the
# program has one thread.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)

# Test programs run in headless chromium, through tests/support/WebTestRunner.mjs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/WebTestRunner.mjs)

# An object library: its objects go straight into each program, which settles the core's
# call to CreateWidgetSet whatever the link order.
add_library(ui_backend OBJECT ${web_dir}/WebWidgetSet.cpp ${web_dir}/WebPeers.cpp)
target_link_libraries(ui_backend PUBLIC ui_core)

# The numbers that the page shares with the program, written out from the enums that define
# them, so that WebDom.js knows each by its enumerator's name (page_names.py says how).
set(page_names_js ${CMAKE_BINARY_DIR}/PDNames.js)
set(page_names_enums
  ${CMAKE_SOURCE_DIR}/ui/PeerEvents.h:TKey:kKey
  ${CMAKE_SOURCE_DIR}/ui/Graphics.h:TColor:kColor
  ${CMAKE_SOURCE_DIR}/ui/Graphics.h:TFontStyle:k
  ${web_dir}/WebWidgetSet.h:TWebEvent:k
  ${web_dir}/WebWidgetSet.h:TWebControl:k)
add_custom_command(OUTPUT ${page_names_js}
  COMMAND /usr/bin/python3 ${web_dir}/page_names.py ${page_names_js} ${page_names_enums}
  DEPENDS ${web_dir}/page_names.py ${CMAKE_SOURCE_DIR}/ui/PeerEvents.h
          ${CMAKE_SOURCE_DIR}/ui/Graphics.h ${web_dir}/WebWidgetSet.h
  VERBATIM)
add_custom_target(page_names DEPENDS ${page_names_js})
add_dependencies(ui_backend page_names)
# Asyncify lets the message loop sleep while the browser runs, so a modal display's loop and
# the error box block as on the desktop; nested loops need more than the default stack for
# what is unwound. The memory grows with what the user types (a name of 100,000 characters).
target_link_options(ui_backend INTERFACE
  "SHELL:--pre-js ${page_names_js}"
  "SHELL:--js-library ${web_dir}/WebBuild.js"
  "SHELL:--js-library ${web_dir}/WebDom.js"
  "SHELL:--js-library ${web_dir}/WebWindows.js"
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=[pd_wait]"
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=1)
set_property(TARGET ui_backend APPEND PROPERTY INTERFACE_LINK_DEPENDS ${web_dir}/WebBuild.js
             ${web_dir}/WebDom.js ${web_dir}/WebWindows.js ${page_names_js})

# A program on this backend: the backend's objects and the page's script.
function(productdemo_add_program target)
  target_link_libraries(${target} PRIVATE ui_backend)
endfunction()

# The site: a folder of static files that any web server can host.
#
# Asyncify instruments only the functions that can be on the stack when the program sleeps
# (ui/web/asyncify-only.txt): by default it would count every call that may throw as one that
# may sleep, and instrument most of the program. The same program built again with Asyncify's
# assertions (site-checked/) traps where a function missing from the list is unwound; the
# end-to-end tests run it too.
#
# Linked for size (-Oz), and the WebAssembly optimised once more after Emscripten's own pass:
# Asyncify's instrumentation comes last there, and a second round shrinks what it added.
set(asyncify_only ${web_dir}/asyncify-only.txt)
set(PRODUCTDEMO_WASM_OPT ${binaryen_bin}/wasm-opt)
# The WebAssembly features that the program uses, for the Binaryen tools that rewrite it.
set(PRODUCTDEMO_WASM_FEATURES --enable-mutable-globals --enable-sign-ext --enable-exception-handling)
# The program's static constructors run at build time (ui/web/eval_ctors.py).
set(PRODUCTDEMO_WASM_CTOR_EVAL ${CMAKE_SOURCE_DIR}/tools/binaryen/node_modules/binaryen/bin/wasm-ctor-eval)
# Emscripten leaves the library's names as written; Debian's terser shortens them, the
# script's own top-level names too: the page shares nothing with it but Module. The comment
# on the first line tells Chromium that the script runs most of its functions as it starts:
# it compiles them with the script, while the script arrives, and not one by one on first call.
find_program(PRODUCTDEMO_TERSER terser NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(PRODUCTDEMO_NODE node NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# The main form's window, written into the page by the same functions that the backend builds
# windows with (WebBuild.js), from the form's stored layout as the layout compiler gives it.
#   productdemo_first_window(<name> <layout json>): ${CMAKE_BINARY_DIR}/<name>.json and the
#   target <name> that makes it.
function(productdemo_first_window name layout_json)
  set(output ${CMAKE_BINARY_DIR}/${name}.json)
  add_custom_command(OUTPUT ${output}
    COMMAND ${PRODUCTDEMO_NODE} ${web_dir}/make_first_window.mjs ${layout_json} ${page_names_js}
            ${output}
    DEPENDS ${layout_json} ${page_names_js} ${web_dir}/make_first_window.mjs ${web_dir}/WebBuild.js
            ${web_dir}/WebDom.js ${web_dir}/WebWindows.js ${web_dir}/WebWindows.css
    VERBATIM)
  add_custom_target(${name} DEPENDS ${output})
endfunction()
set(main_layout_json ${CMAKE_BINARY_DIR}/uFrmMain.layout.json)
productdemo_layout_json(uFrmMain ${main_layout_json})
productdemo_first_window(first_window ${main_layout_json})

#   productdemo_site(<target> <site folder> [FIRST_WINDOW <name>]): the main form's window as
#   productdemo_first_window made it under that name (first_window: the stored layout's).
function(productdemo_site target site)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FIRST_WINDOW" "")
  if(NOT arg_FIRST_WINDOW)
    set(arg_FIRST_WINDOW first_window)
  endif()
  set(first_window_target ${arg_FIRST_WINDOW})
  set(first_window ${CMAKE_BINARY_DIR}/${arg_FIRST_WINDOW}.json)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} OUTPUT_NAME ProductDemo)
  # The program reads no files: no file system in it, which keeps the page small.
  # Its memory starts small and grows with what is typed: a fresh 16 MiB heap costs the first
  # window a collection. Emscripten's small allocator is 8 KB less than dlmalloc, and the
  # program allocates little.
  target_link_options(${target} PRIVATE -Oz -sFILESYSTEM=0 "-sASYNCIFY_ONLY=@${asyncify_only}"
                      -sTOTAL_STACK=1MB -sINITIAL_MEMORY=4MB -sMALLOC=emmalloc
                      # The page (index.html) hands the program these and no others; the
                      # loader's code for the rest, and for browsers without TextDecoder, goes.
                      "-sINCOMING_MODULE_JS_API=[instantiateWasm,printErr,onExit,onAbort]"
                      -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0 -sSUPPORT_ERRNO=0)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${asyncify_only})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND /usr/bin/python3 ${web_dir}/eval_ctors.py ${PRODUCTDEMO_WASM_CTOR_EVAL}
            ${site}/ProductDemo.wasm ${site}/ProductDemo.js ${PRODUCTDEMO_WASM_FEATURES}
    COMMAND ${PRODUCTDEMO_WASM_OPT} -Oz ${PRODUCTDEMO_WASM_FEATURES}
            ${site}/ProductDemo.wasm -o ${site}/ProductDemo.wasm
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
            ${PRODUCTDEMO_TERSER} ${site}/ProductDemo.js --compress passes=2,toplevel
            --mangle toplevel,reserved=[Module] --ecma 2017
            "--format=preamble='//# allFunctionsCalledOnLoad'" -o ${site}/ProductDemo.js
    COMMAND /usr/bin/python3 ${web_dir}/make_page.py ${PRODUCTDEMO_TERSER} ${web_dir}/index.html
            ${first_window} ${site}/index.html
    # The installed app's icons, drawn as MAINICON is; then the build's id stamped into the
    # page and the service worker written for exactly these files.
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/res/make_icon.py --web ${site}
    COMMAND /usr/bin/python3 ${web_dir}/make_worker.py ${web_dir}/sw.js ${site}
    VERBATIM)
  add_dependencies(${target} ${first_window_target})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_dir}/index.html ${web_dir}/make_page.py
               ${web_dir}/eval_ctors.py
               ${first_window} ${web_dir}/make_worker.py ${web_dir}/sw.js
               ${CMAKE_SOURCE_DIR}/res/make_icon.py ${web_dir}/manifest.json)
  configure_file(${CMAKE_SOURCE_DIR}/res/icon/MAINICON-32.png ${site}/MAINICON-32.png COPYONLY)
  configure_file(${web_dir}/manifest.json ${site}/manifest.json COPYONLY)
endfunction()

function(productdemo_backend_package)
  productdemo_site(ProductDemo ${CMAKE_BINARY_DIR}/site)
  add_executable(ProductDemoChecked ${CMAKE_SOURCE_DIR}/ProductDemo.cpp)
  target_link_libraries(ProductDemoChecked PRIVATE forms)
  productdemo_add_program(ProductDemoChecked)
  productdemo_site(ProductDemoChecked ${CMAKE_BINARY_DIR}/site-checked)
  target_link_options(ProductDemoChecked PRIVATE -sASSERTIONS=1)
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
