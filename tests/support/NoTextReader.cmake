# The shipped program reads its layouts compiled: the text reader (ui/LayoutText.cpp) must not
# be linked into it. Its own messages are the sign (none that a sanitizer runtime shares); the
# compiled reader's show that the scan sees the program's strings at all.
#   cmake -DPROGRAM=<executable or .wasm> -P NoTextReader.cmake
file(STRINGS "${PROGRAM}" compiled REGEX "the compiled layout is damaged at byte")
if(NOT compiled)
  message(FATAL_ERROR "${PROGRAM}: the compiled layout reader's messages not found; is it the program?")
endif()
foreach(text_only "unterminated list: expected" "bad character code after '#'" "comes after a nested object")
  file(STRINGS "${PROGRAM}" found REGEX "${text_only}")
  if(found)
    message(FATAL_ERROR "${PROGRAM} holds the text reader: \"${text_only}\"")
  endif()
endforeach()
message(STATUS "${PROGRAM}: the compiled layout reader only")
