# The reader against less in an 80 x 25 pseudo-terminal: bytes sent to the
# terminal per key and for the first screen, time to the first screen, peak
# memory, and (with valgrind) instructions per Down.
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
