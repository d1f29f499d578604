# Firmware update receiver (command 0x9A): the stream, its targets, the flash
# writer over the MTD seam and the LZMAT decoders.
set(kv_lzmat_sources ${CMAKE_CURRENT_LIST_DIR}/lzmat.cpp ${CMAKE_CURRENT_LIST_DIR}/lzmat_records.cpp)
target_sources(controld_lib PRIVATE ${kv_lzmat_sources}
  ${CMAKE_CURRENT_LIST_DIR}/update_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_targets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtd_port_linux.cpp)

# The decoders on their own, with the test encoder, for their tests, fuzz
# targets and benchmark.
add_library(kv_lzmat STATIC ${kv_lzmat_sources})
target_include_directories(kv_lzmat PUBLIC ${CMAKE_CURRENT_LIST_DIR})
add_library(kv_lzmat_encoder STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/lzmat_encoder.cpp)
target_include_directories(kv_lzmat_encoder PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(kv_lzmat_encoder PUBLIC kv_lzmat)

kv_add_test(NAME lzmat_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/lzmat_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/lzmat_records_test.cpp
  LIBS kv_lzmat_encoder)

kv_add_fuzz(NAME lzmat_block_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/lzmat_block_fuzz.cpp
  LIBS kv_lzmat
  SECONDS 5)

kv_add_fuzz(NAME lzmat_records_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/lzmat_records_fuzz.cpp
  LIBS kv_lzmat
  SECONDS 5)

kv_add_test(NAME update_receiver_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/update_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/update_command_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/update_stream_test.cpp
  LIBS controld_lib kv_virtual_clock kv_board_sim kv_lzmat_encoder)

# The stream, its targets and the flash writer without the board links and
# the FPGA link, for the fuzz target (which brings scripted neighbours).
add_library(kv_update_stream STATIC ${kv_lzmat_sources}
  ${CMAKE_CURRENT_LIST_DIR}/update_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_targets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtd_port_linux.cpp)
target_include_directories(kv_update_stream PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..
  ${CMAKE_CURRENT_LIST_DIR}/../video)
target_link_libraries(kv_update_stream PUBLIC kv_mtd_sim kv_cmdframe kv_ticks)

kv_add_fuzz(NAME update_stream_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/update_stream_fuzz.cpp
  LIBS kv_update_stream kv_virtual_clock
  SECONDS 5)
