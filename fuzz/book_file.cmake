# Any file as a book file: the trailer, a reader's ELF tables, a page and its
# book data, against the finder and the checker.
add_executable(book_file_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/book_file_fuzzer.cc)
target_compile_options(book_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined
                       ${QUIRE_FUZZ_COVERAGE})
target_link_options(book_file_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(book_file_fuzzer PRIVATE quire_document)
