# The reader side by side with less and most (when installed) in
# pseudo-terminals, on the same text: bytes per key, peak memory, time to the
# first screen at 25 and 50 rows, time of a search that misses and of one
# that hits near the end, and (with valgrind) instructions of a start and
# quit and of a Down; with the ratios and whether each target is met.
add_executable(reader_bench ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cc)
target_include_directories(reader_bench PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(reader_bench PRIVATE util ${CURSES_LIBRARIES})

find_program(QUIRE_VALGRIND valgrind)
set(QUIRE_READER_BENCH_VALGRIND)
if(QUIRE_VALGRIND)
  set(QUIRE_READER_BENCH_VALGRIND --valgrind ${QUIRE_VALGRIND})
endif()
add_custom_target(bench_reader
  COMMAND reader_bench --quire $<TARGET_FILE:quire>
          --bind $<TARGET_FILE:quire-bind>
          --work ${CMAKE_CURRENT_BINARY_DIR}/reader
          ${QUIRE_READER_BENCH_VALGRIND}
  DEPENDS reader_bench quire quire-bind
  USES_TERMINAL)
add_dependencies(bench bench_reader)

# The same on a book of many volumes: bind time, first screen, End against
# less's G, a search that misses, peak memory after End.
add_custom_target(bench_long_book
  COMMAND reader_bench --long-book --quire $<TARGET_FILE:quire>
          --bind $<TARGET_FILE:quire-bind>
          --work ${CMAKE_CURRENT_BINARY_DIR}/long-book
  DEPENDS reader_bench quire quire-bind
  USES_TERMINAL)
add_dependencies(bench bench_long_book)

# A Japanese book against less on its UTF-8 text: first screen, PgDn and the
# bytes a PgDn sends.
add_custom_target(bench_japanese_book
  COMMAND reader_bench --japanese --quire $<TARGET_FILE:quire>
          --bind $<TARGET_FILE:quire-bind>
          --work ${CMAKE_CURRENT_BINARY_DIR}/japanese-book
  DEPENDS reader_bench quire quire-bind
  USES_TERMINAL)
add_dependencies(bench bench_japanese_book)
