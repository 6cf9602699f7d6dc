# Loading and checking a book of many volumes, as the reader does before it
# touches the terminal, against a book of one; and binding such a book.
find_package(benchmark REQUIRED)
add_executable(book_load_bench ${CMAKE_CURRENT_LIST_DIR}/book_load_bench.cc)
target_link_libraries(book_load_bench PRIVATE quire_bind_lib quire_app
                      benchmark::benchmark)
add_custom_target(bench_book_load
  COMMAND book_load_bench --work ${CMAKE_CURRENT_BINARY_DIR}/book-load
  DEPENDS book_load_bench)
add_dependencies(bench bench_book_load)
