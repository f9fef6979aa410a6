# The stored layouts, compiled by the build: tools/layoutc reads each form's text and writes
# the compiled form as a header that the form's module includes. A layout that does not read
# fails the build with "layout:line: message".
#
#   productdemo_compile_layout(<form> <output header> [NAME <identifier>] [TEXT <identifier>]
#                              [INPUT <file>])
#                                    the header holding the compiled layout as kLayout (or NAME),
#                                    and with TEXT the layout's text as well, for the tests
#   productdemo_layout_json(<form> <output json> [TARGET <name>] [INPUT <file>])
#                                    the layout as JSON, for the web page's generator, and a
#                                    target that makes it (layout_json_<form> unless named)
#
# <form> is the module's name under forms/ (uFrmMain); INPUT reads another text in its place. The layout compiler runs on the build
# machine: in a cross build (mingw-w64, Emscripten) too it is built with the host's compiler,
# as a project of its own, rebuilt whenever its sources change.
include_guard(GLOBAL)

# Always a project of its own, so that it is a program of the build machine in every build and
# none of the target's flags (hardening, sanitizers, a toolchain) reach it.
include(ExternalProject)
find_program(PRODUCTDEMO_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(layoutc_dir ${CMAKE_BINARY_DIR}/host-tools/layoutc)
set(PRODUCTDEMO_LAYOUTC ${layoutc_dir}/layoutc${CMAKE_HOST_EXECUTABLE_SUFFIX})
ExternalProject_Add(layoutc_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/layoutc
  BINARY_DIR ${layoutc_dir}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${PRODUCTDEMO_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON  # its own build decides what is out of date
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${PRODUCTDEMO_LAYOUTC})
set(layoutc_depends layoutc_host ${PRODUCTDEMO_LAYOUTC})

# The text of <form>'s layout: forms/<form>.form, or `given` when there is one.
function(productdemo_layout_text var form given)
  if(given)
    set(${var} ${given} PARENT_SCOPE)
  else()
    set(${var} ${CMAKE_SOURCE_DIR}/forms/${form}.form PARENT_SCOPE)
  endif()
endfunction()

function(productdemo_compile_layout form output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "NAME;TEXT;INPUT" "")
  if(NOT arg_NAME)
    set(arg_NAME kLayout)
  endif()
  set(text_option)
  if(arg_TEXT)
    set(text_option --text-name ${arg_TEXT})
  endif()
  productdemo_layout_text(input ${form} "${arg_INPUT}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${PRODUCTDEMO_LAYOUTC} --header ${output} --name ${arg_NAME} ${text_option} ${input}
    DEPENDS ${input} ${layoutc_depends}
    COMMENT "Compiling the layout ${form}.form"
    VERBATIM)
endfunction()

function(productdemo_layout_json form output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TARGET;INPUT" "")
  if(NOT arg_TARGET)
    set(arg_TARGET layout_json_${form})
  endif()
  productdemo_layout_text(input ${form} "${arg_INPUT}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${PRODUCTDEMO_LAYOUTC} --json ${output} ${input}
    DEPENDS ${input} ${layoutc_depends}
    COMMENT "Writing the layout ${form}.form as JSON"
    VERBATIM)
  add_custom_target(${arg_TARGET} DEPENDS ${output})
endfunction()
