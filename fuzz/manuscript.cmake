# Any bytes as a manuscript, through the parser, the binder, the decoder and
# the unbinder.
add_executable(manuscript_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/manuscript_fuzzer.cc)
target_compile_options(manuscript_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined
                       ${QUIRE_FUZZ_COVERAGE})
target_link_options(manuscript_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_compile_options(quire_bind_lib PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                       ${QUIRE_FUZZ_COVERAGE})
target_link_libraries(manuscript_fuzzer PRIVATE quire_bind_lib)
