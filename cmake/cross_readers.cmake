# Readers for other processors: each a reader-only build of its own, in
# BUILD/cross/ARCH with the cross compiler of cmake/ARCH-linux-gnu.cmake,
# carrying the guide this build packs. They land in the readers folder
# beside this build's own reader and are installed beside it.
include(ExternalProject)

# By default, each processor whose cross compiler is installed.
if(NOT DEFINED QUIRE_CROSS_READERS)
  set(QUIRE_CROSS_DEFAULT)
  foreach(pair aarch64:aarch64-linux-gnu armhf:arm-linux-gnueabihf
               riscv64:riscv64-linux-gnu)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 arch)
    list(GET pair 1 triplet)
    find_program(QUIRE_${arch}_COMPILER ${triplet}-g++)
    if(QUIRE_${arch}_COMPILER AND NOT QUIRE_ARCH STREQUAL arch)
      list(APPEND QUIRE_CROSS_DEFAULT ${arch})
    endif()
  endforeach()
endif()
set(QUIRE_CROSS_READERS "${QUIRE_CROSS_DEFAULT}" CACHE STRING
    "Processors to build a reader for with a cross compiler (aarch64 armhf riscv64)")

# Under make, the reader's own make shares this one's jobs.
if(CMAKE_GENERATOR MATCHES "Make")
  set(QUIRE_CROSS_BUILD $(MAKE) quire)
else()
  set(QUIRE_CROSS_BUILD ${CMAKE_COMMAND} --build <BINARY_DIR> --target quire)
endif()

# Blanks separate them too, as make passes them.
string(REPLACE " " ";" QUIRE_CROSS_LIST "${QUIRE_CROSS_READERS}")
foreach(arch ${QUIRE_CROSS_LIST})
  if(arch STREQUAL QUIRE_ARCH)
    continue()  # This build's own reader.
  endif()
  set(toolchain ${PROJECT_SOURCE_DIR}/cmake/${arch}-linux-gnu.cmake)
  if(NOT EXISTS ${toolchain})
    message(FATAL_ERROR "No cross build for ${arch}: there is no ${toolchain}")
  endif()
  ExternalProject_Add(reader_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/cross/${arch}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${toolchain}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}
      -DQUIRE_READER_ONLY=ON
      -DQUIRE_GUIDE_PACKED=${QUIRE_GUIDE_PACKED_FILE}
      -DQUIRE_WERROR=${QUIRE_WERROR}
      -DQUIRE_READERS_DIRECTORY=${QUIRE_READERS_DIRECTORY}
    BUILD_COMMAND ${QUIRE_CROSS_BUILD}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS quire_guide_payload)
  install(PROGRAMS ${QUIRE_READERS_DIRECTORY}/${arch}/quire
          DESTINATION ${QUIRE_READERS_DESTINATION}/${arch})
endforeach()
