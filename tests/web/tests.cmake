# The served page in real browser engines (tests/web/, node with playwright-core and
# puppeteer-core from tests/web/package.json): the end-to-end table and the checks, keys at
# machine speed (and made before the program runs), the windows (windows.mjs) and the first
# window that the page brings with it (first-window.mjs), in Chromium, Firefox and WebKit, each driven
# through its module in tests/web/drivers/; the same tables against the program built with
# Asyncify's assertions; the page's weight; and the same tables in Chromium against bench/'s
# plain page, so that the benchmarks compare like with like. Each skips (exit code 77) only
# where its engine is not installed.
find_program(PRODUCTDEMO_NODE node NO_CMAKE_FIND_ROOT_PATH)
if(NOT PRODUCTDEMO_NODE)
  message(FATAL_ERROR "The web program's tests need node: scripts/install-deps.sh web")
endif()
set(web_tests ${CMAKE_SOURCE_DIR}/tests/web)
set(site ${CMAKE_BINARY_DIR}/site)
set(reference_site --site ${CMAKE_SOURCE_DIR}/bench/reference_web --site ${CMAKE_SOURCE_DIR}/res/icon)
set(web_e2e_tests)
foreach(engine chromium firefox webkit)
  add_test(NAME web.e2e.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs --engine ${engine} --site ${site})
  # The windows as a window manager keeps them.
  add_test(NAME web.windows.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/windows.mjs --engine ${engine} --site ${site})
  add_test(NAME web.keys.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/keys.mjs --engine ${engine} --site ${site})
  # The windows in the system's light and dark.
  add_test(NAME web.colours.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/colours.mjs --engine ${engine} --site ${site})
  # The main window that the page brings, against the one the program makes itself.
  add_test(NAME web.first_window.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/first-window.mjs --engine ${engine} --site ${site})
  list(APPEND web_e2e_tests web.e2e.${engine} web.windows.${engine} web.keys.${engine}
       web.colours.${engine} web.first_window.${engine})
endforeach()
add_test(NAME web.e2e.reference
         COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs --engine chromium ${reference_site})
add_test(NAME web.keys.reference
         COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/keys.mjs --engine chromium ${reference_site})
# The same program with Asyncify's assertions: a function that can sleep but is missing from
# ui/web/asyncify-only.txt traps here.
add_test(NAME web.e2e.checked
         COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs --engine chromium --site ${CMAKE_BINARY_DIR}/site-checked)
add_test(NAME web.keys.checked
         COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/keys.mjs --engine chromium --site ${CMAKE_BINARY_DIR}/site-checked)
add_test(NAME web.page_weight COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/page-weight.mjs --site ${site})
set_tests_properties(${web_e2e_tests} web.e2e.reference web.keys.reference web.e2e.checked web.keys.checked
                     PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
set_tests_properties(web.page_weight PROPERTIES LABELS "e2e;weight" TIMEOUT 120 SKIP_RETURN_CODE 77)
# ./run.sh --web's server: compression, validators, types, 127.0.0.1 alone, a burst, half a request.
add_test(NAME web.server COMMAND /usr/bin/python3 ${web_tests}/test_serve_web.py)
set_tests_properties(web.server PROPERTIES LABELS unit TIMEOUT 60)

# What the page says when the program cannot start: each fault on a copy of the site. One fault is
# a program that fails after it has started (StartupFault.cpp), built as ProductDemo beside the
# site so that the copy can take it in place of the real one.
add_executable(startup_fault ${web_tests}/StartupFault.cpp)
target_link_libraries(startup_fault PRIVATE forms)
productdemo_add_program(startup_fault)
# Asyncify instruments what it does in the site (ui/web/asyncify-only.txt), and the test's
# handlers; this main is too big to be inlined into the main that calls it, and keeps its body
# in __original_main.
file(READ ${CMAKE_SOURCE_DIR}/ui/web/asyncify-only.txt site_asyncify_only)
file(WRITE ${CMAKE_BINARY_DIR}/startup-fault-asyncify-only.txt
     "${site_asyncify_only}__original_main\nTFailingHandlers::*\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/web/asyncify-only.txt)
target_link_options(startup_fault PRIVATE -sFILESYSTEM=0
                    "-sASYNCIFY_ONLY=@${CMAKE_BINARY_DIR}/startup-fault-asyncify-only.txt")
set_property(TARGET startup_fault APPEND PROPERTY LINK_DEPENDS
             ${CMAKE_BINARY_DIR}/startup-fault-asyncify-only.txt)
set_target_properties(startup_fault PROPERTIES OUTPUT_NAME ProductDemo
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/startup-fault)
foreach(engine chromium firefox webkit)
  add_test(NAME web.startup.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/startup.mjs --engine ${engine} --site ${site}
                   --failing-program ${CMAKE_BINARY_DIR}/startup-fault)
  set_tests_properties(web.startup.${engine} PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77)
endforeach()

# The numbers that WebDom.js and the program share agree, name by name (label unit).
add_executable(web_names_tests ${web_tests}/WebNamesTest.cpp)
target_link_libraries(web_names_tests PRIVATE ui_core gtest_main)
productdemo_add_program(web_names_tests)
# The page's table comes along even though this program makes no element (the name, $PD, in a
# file, where no shell or Ninja escaping reaches it).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/web_names_include.json "[\"$PD\"]\n")
target_link_options(web_names_tests PRIVATE
                    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/web_names_include.json)
productdemo_discover_tests(web_names_tests unit 120)

# The site built a second time, with the main form's caption changed in a copy of its layout:
# a new deploy to the same origin, for the service worker's tests (app.mjs).
set(next_forms ${CMAKE_BINARY_DIR}/site-next-forms)
file(READ ${CMAKE_SOURCE_DIR}/forms/uFrmMain.form main_layout)
string(REPLACE "Caption = 'FrmMain'" "Caption = 'FrmMain 2'" next_layout "${main_layout}")
if(next_layout STREQUAL main_layout)
  message(FATAL_ERROR "forms/uFrmMain.form: no Caption = 'FrmMain' to change for the second build")
endif()
file(GENERATE OUTPUT ${next_forms}/uFrmMain.form CONTENT "${next_layout}")
set(next_headers)
foreach(form uFrmProduct uFrmMain)
  set(input)
  if(form STREQUAL uFrmMain)
    set(input INPUT ${next_forms}/uFrmMain.form)
  endif()
  set(output ${next_forms}/generated/forms/${form}.form.h)
  productdemo_compile_layout(${form} ${output} ${input})
  list(APPEND next_headers ${output})
endforeach()
productdemo_layout_json(uFrmMain ${next_forms}/uFrmMain.layout.json TARGET layout_json_next
                        INPUT ${next_forms}/uFrmMain.form)
productdemo_first_window(first_window_next ${next_forms}/uFrmMain.layout.json)
add_library(forms_next STATIC ${CMAKE_SOURCE_DIR}/forms/uFrmProduct.cpp
            ${CMAKE_SOURCE_DIR}/forms/uFrmMain.cpp ${next_headers})
target_include_directories(forms_next PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${next_forms}/generated)
target_link_libraries(forms_next PUBLIC ui_core)
add_executable(ProductDemoNext ${CMAKE_SOURCE_DIR}/ProductDemo.cpp)
target_link_libraries(ProductDemoNext PRIVATE forms_next)
productdemo_add_program(ProductDemoNext)
productdemo_site(ProductDemoNext ${CMAKE_BINARY_DIR}/site-next FIRST_WINDOW first_window_next)
foreach(engine chromium firefox webkit)
  add_test(NAME web.app.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/app.mjs --engine ${engine} --site ${site}
                   --next-site ${CMAKE_BINARY_DIR}/site-next)
  set_tests_properties(web.app.${engine} PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77)
endforeach()
