# Any bytes as a web page, and as an EPUB: the bytes themselves as its zip
# archive, or split into the documents of a zip built around them.
foreach(fuzzer html_fuzzer epub_fuzzer)
  add_executable(${fuzzer} ${CMAKE_CURRENT_SOURCE_DIR}/${fuzzer}.cc)
  target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined
                         ${QUIRE_FUZZ_COVERAGE})
  target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${fuzzer} PRIVATE quire_bind_lib)
  add_dependencies(fuzzers ${fuzzer})
  set_target_properties(${fuzzer} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
