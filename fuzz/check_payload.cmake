# Damaged and hostile books against the checker, and whatever it accepts
# against the decoder.
add_executable(check_payload_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/check_payload_fuzzer.cc)
target_compile_options(check_payload_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined
                       ${QUIRE_FUZZ_COVERAGE})
target_link_options(check_payload_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_compile_options(quire_document PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                       ${QUIRE_FUZZ_COVERAGE})
target_link_libraries(check_payload_fuzzer PRIVATE quire_document)
