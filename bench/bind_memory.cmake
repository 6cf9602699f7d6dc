# The binder's peak memory on the manuscripts that cost it most, against
# ten times the manuscript plus 50 MB.
find_program(QUIRE_BENCH_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_custom_target(bench_bind_memory
  COMMAND ${QUIRE_BENCH_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/bind_memory.py
          $<TARGET_FILE:quire-bind> ${CMAKE_CURRENT_BINARY_DIR}/bind_memory
  DEPENDS quire-bind)
add_dependencies(bench bench_bind_memory)
