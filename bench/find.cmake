# A search that finds nothing in a full book: every line decoded, upper-cased
# and compared. `bench_find` times it; `bench_find_instructions` counts the
# instructions of one such search under callgrind, when valgrind is there.
find_package(benchmark REQUIRED)
add_executable(find_bench ${CMAKE_CURRENT_LIST_DIR}/find_bench.cc)
target_link_libraries(find_bench PRIVATE quire_search quire_platform_headless
                      benchmark::benchmark)
add_custom_target(bench_find COMMAND find_bench)
add_dependencies(bench bench_find)

find_program(QUIRE_VALGRIND valgrind)
if(QUIRE_VALGRIND)
  add_custom_target(bench_find_instructions
    COMMAND ${QUIRE_VALGRIND} --tool=callgrind
            --callgrind-out-file=${CMAKE_CURRENT_BINARY_DIR}/find.callgrind
            --toggle-collect=quire::FindText* $<TARGET_FILE:find_bench> --one-miss
    COMMENT "Instructions of one search that finds nothing (the Collected figure)")
  add_dependencies(bench bench_find_instructions)
endif()
