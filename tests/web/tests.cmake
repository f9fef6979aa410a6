# The served page in the system's Chromium (tests/web/, node with playwright-core from
# tests/web/package.json): the end-to-end table and the checks, keys at machine speed, the
# page's weight, and the same table against bench/'s plain page, so that the benchmarks
# compare like with like.
# Each skips (exit code 77) only where Chromium is not installed.
find_program(PRODUCTDEMO_NODE node NO_CMAKE_FIND_ROOT_PATH)
if(NOT PRODUCTDEMO_NODE)
  message(FATAL_ERROR "The web program's tests need node: scripts/install-deps.sh web")
endif()
set(web_tests ${CMAKE_SOURCE_DIR}/tests/web)
set(site ${CMAKE_BINARY_DIR}/site)
add_test(NAME web.e2e COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs --site ${site})
add_test(NAME web.e2e.reference
         COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs
                 --site ${CMAKE_SOURCE_DIR}/bench/reference_web --site ${CMAKE_SOURCE_DIR}/res/icon)
# The same program with Asyncify's assertions: a function that can sleep but is missing from
# ui/web/asyncify-only.txt traps here.
add_test(NAME web.e2e.checked COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/e2e.mjs --site ${CMAKE_BINARY_DIR}/site-checked)
add_test(NAME web.keys.checked COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/keys.mjs --site ${CMAKE_BINARY_DIR}/site-checked)
add_test(NAME web.keys COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/keys.mjs --site ${site})
add_test(NAME web.keys.reference
         COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/keys.mjs
                 --site ${CMAKE_SOURCE_DIR}/bench/reference_web --site ${CMAKE_SOURCE_DIR}/res/icon)
add_test(NAME web.page_weight COMMAND ${PRODUCTDEMO_NODE} ${web_tests}/page-weight.mjs --site ${site})
set_tests_properties(web.e2e web.e2e.reference web.e2e.checked web.keys web.keys.reference web.keys.checked
                     PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
set_tests_properties(web.page_weight PROPERTIES LABELS "e2e;weight" TIMEOUT 120 SKIP_RETURN_CODE 77)
