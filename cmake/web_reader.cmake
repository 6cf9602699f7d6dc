# The web edition's page reader: a build of its own with Emscripten's
# toolchain (the reader on the web platform, in its page), landing in
# readers/web/ beside the terminal readers, where the binder finds it for
# --html, and installed beside them. Debian's emscripten runs its tools with
# the node modules of the system's node.
option(QUIRE_WEB_READER "Build the web edition's page reader (Emscripten)" OFF)
if(NOT QUIRE_WEB_READER)
  return()
endif()
include(ExternalProject)
find_program(QUIRE_EMCMAKE emcmake REQUIRED)
set(QUIRE_WEB_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
if(CMAKE_GENERATOR MATCHES "Make")
  set(QUIRE_WEB_BUILD_COMMAND ${QUIRE_WEB_ENV} $(MAKE))
else()
  set(QUIRE_WEB_BUILD_COMMAND ${QUIRE_WEB_ENV} ${CMAKE_COMMAND} --build <BINARY_DIR>)
endif()
ExternalProject_Add(quire_web_reader
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/web
  CONFIGURE_COMMAND ${QUIRE_WEB_ENV} ${QUIRE_EMCMAKE} ${CMAKE_COMMAND}
    -S <SOURCE_DIR> -B <BINARY_DIR> -DCMAKE_BUILD_TYPE=MinSizeRel
    -DQUIRE_WERROR=${QUIRE_WERROR}
    -DQUIRE_READERS_DIRECTORY=${QUIRE_READERS_DIRECTORY}
  BUILD_COMMAND ${QUIRE_WEB_BUILD_COMMAND}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
install(FILES ${QUIRE_READERS_DIRECTORY}/web/reader.html
        DESTINATION ${QUIRE_READERS_DESTINATION}/web)
