# Every Markdown and text file under /usr/share/doc that holds characters
# beyond code page 437: each binds, or is refused only for what a book
# cannot hold, and shows every character it holds in its plain output.
add_custom_target(bench_debian_docs
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/debian_docs.sh ${CMAKE_BINARY_DIR}
  DEPENDS quire quire-bind)
add_dependencies(bench bench_debian_docs)
