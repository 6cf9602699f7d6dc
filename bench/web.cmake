# The web edition in headless Chromium: the page's size, the time from
# loading it to the first screen, and from a key to the screen redrawn (and
# to the next frame), for the guide as a page. Only where the page reader
# is built (QUIRE_WEB_READER).
if(QUIRE_WEB_READER)
  find_program(QUIRE_BENCH_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_custom_target(bench_web
    COMMAND ${QUIRE_BENCH_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/web_bench.py
            ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/book/guide.txt
            ${CMAKE_CURRENT_BINARY_DIR}/web
    DEPENDS quire-bind quire_web_reader
    USES_TERMINAL)
  add_dependencies(bench bench_web)
  # A book of about 5 MB, generated from the guide's words, as a page: load
  # to first screen in Chromium and Firefox, and End.
  add_custom_target(bench_web_long_book
    COMMAND ${QUIRE_BENCH_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/web_long_book.py
            ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/book/guide.txt
            ${CMAKE_CURRENT_BINARY_DIR}/web-long-book
    DEPENDS quire-bind quire_web_reader
    USES_TERMINAL)
  add_dependencies(bench bench_web_long_book)
endif()
