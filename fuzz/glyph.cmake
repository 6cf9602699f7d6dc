# A glyph table and lines with its escapes, in a book that carries it,
# against the table's reader, the loader, the line decoding and the page's
# layout of a line.
add_executable(glyph_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/glyph_fuzzer.cc)
target_compile_options(glyph_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined
                       ${QUIRE_FUZZ_COVERAGE})
target_link_options(glyph_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
foreach(part quire_display quire_viewer)
  target_compile_options(${part} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                         ${QUIRE_FUZZ_COVERAGE})
endforeach()
# The headless terminal, as the unit tests have it: the layout looks at the
# screen it would draw on.
target_link_libraries(glyph_fuzzer PRIVATE quire_display)
set_target_properties(glyph_fuzzer PROPERTIES QUIRE_HEADLESS ON)
