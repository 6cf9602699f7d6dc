# Debian's EPUBs in every language, bound one by one: each binds or is
# refused only for what a book cannot hold yet.
add_custom_target(bench_debian_epubs
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/debian_epubs.sh ${CMAKE_BINARY_DIR}
  DEPENDS quire-bind)
add_dependencies(bench bench_debian_epubs)
