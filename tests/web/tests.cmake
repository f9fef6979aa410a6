# The served page in real browser engines (tests/web/, node with playwright-core and
# puppeteer-core from tests/web/package.json): the end-to-end table and the checks, and the
# windows (windows.mjs), in Chromium, Firefox and WebKit, each driven through its module in
# tests/web/drivers/; the page's weight; and the same table in Chromium against bench/'s plain
# page, so that the benchmarks compare like with like. Each skips (exit code 77) only where its
# engine is not installed.
find_program(PRODUCTDEMO_NODE node NO_CMAKE_FIND_ROOT_PATH)
if(NOT PRODUCTDEMO_NODE)
  message(FATAL_ERROR "The web program's tests need node: scripts/install-deps.sh web")
endif()
set(web_tests ${CMAKE_SOURCE_DIR}/tests/web)
set(site ${CMAKE_BINARY_DIR}/site)
foreach(engine chromium firefox webkit)
  add_test(NAME web.e2e.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs --engine ${engine} --site ${site})
endforeach()
add_test(NAME web.e2e.reference
         COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs --engine chromium
                 --site ${CMAKE_SOURCE_DIR}/bench/reference_web --site ${CMAKE_SOURCE_DIR}/res/icon)
# The windows as a window manager keeps them, in each engine.
foreach(engine chromium firefox webkit)
  add_test(NAME web.windows.${engine}
           COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/windows.mjs --engine ${engine} --site ${site})
endforeach()
add_test(NAME web.page_weight COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/page-weight.mjs --site ${site})
set_tests_properties(web.e2e.chromium web.e2e.firefox web.e2e.webkit web.e2e.reference
                     web.windows.chromium web.windows.firefox web.windows.webkit
                     PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
set_tests_properties(web.page_weight PROPERTIES LABELS "e2e;weight" TIMEOUT 120 SKIP_RETURN_CODE 77)
# ./run.sh --web's server: compression, validators, types, 127.0.0.1 alone.
add_test(NAME web.server COMMAND /usr/bin/python3 ${web_tests}/test_serve_web.py)
set_tests_properties(web.server PROPERTIES LABELS unit TIMEOUT 60)
