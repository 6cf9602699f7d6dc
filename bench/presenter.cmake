# The presenter on a pseudo-terminal of xterm type: bytes written and time
# for a full repaint of an 80 x 25 page, a one-line scroll of rows 2-24 with
# one new row, and a single changed cell.
find_package(benchmark REQUIRED)
add_executable(presenter_bench ${CMAKE_CURRENT_LIST_DIR}/presenter_bench.cc)
target_link_libraries(presenter_bench PRIVATE quire_platform_terminal
                      benchmark::benchmark)
add_custom_target(bench_presenter COMMAND presenter_bench DEPENDS presenter_bench)
add_dependencies(bench bench_presenter)
