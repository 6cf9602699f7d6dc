# The whole of a full book sent to a text file and to a file printer: time
# and write calls per sending. write is wrapped at link time, so that every
# call our code makes is counted.
find_package(benchmark REQUIRED)
add_executable(output_bench ${CMAKE_CURRENT_LIST_DIR}/output_bench.cc)
target_link_libraries(output_bench PRIVATE quire_output quire_platform_headless
                      benchmark::benchmark)
target_link_options(output_bench PRIVATE -Wl,--wrap=write)
add_custom_target(bench_output COMMAND output_bench)
add_dependencies(bench bench_output)
