# FPGA register link, boot, flash hand-over and register map.
target_sources(controld_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/spi_port_linux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fpga_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fpga_flash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fpga_regs.cpp)
target_include_directories(controld_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})

kv_add_test(NAME fpga_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/fpga_link_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fpga_flash_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fpga_regs_test.cpp
  LIBS controld_lib kv_virtual_clock)
