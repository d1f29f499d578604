# Multiview labels with their glyph tables, text windows and picture layers.
#
# The glyph tables are generated at build time from Debian's Terminus bitmap
# fonts (package xfonts-terminus, SIL Open Font License 1.1); the licence
# notice goes beside the generated table.
set(KV_TERMINUS_DIR /usr/share/fonts/X11/misc CACHE PATH "folder of the Terminus PCF fonts")
set(kv_glyph_fonts
  ${KV_TERMINUS_DIR}/ter-u22n_iso-8859-1.pcf.gz
  ${KV_TERMINUS_DIR}/ter-u22b_iso-8859-1.pcf.gz
  ${KV_TERMINUS_DIR}/ter-u16n_iso-8859-1.pcf.gz)
foreach(font ${kv_glyph_fonts})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} missing: install xfonts-terminus (scripts/setup)")
  endif()
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(kv_glyph_dir ${CMAKE_CURRENT_BINARY_DIR}/glyphs)
add_custom_command(
  OUTPUT ${kv_glyph_dir}/label_glyphs.cpp ${kv_glyph_dir}/TERMINUS-OFL.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_glyph_dir}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/fonts/make_glyph_tables.py
    ${KV_TERMINUS_DIR} ${kv_glyph_dir}/label_glyphs.cpp
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/xfonts-terminus/copyright ${kv_glyph_dir}/TERMINUS-OFL.txt
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fonts/make_glyph_tables.py ${kv_glyph_fonts}
  COMMENT "Generating the label glyph tables from the Terminus fonts"
  VERBATIM)
# controld_lib lives in the parent folder: a target here runs the generator.
add_custom_target(kv_label_glyphs DEPENDS ${kv_glyph_dir}/label_glyphs.cpp)
add_dependencies(controld_lib kv_label_glyphs)
set_source_files_properties(${kv_glyph_dir}/label_glyphs.cpp TARGET_DIRECTORY controld_lib PROPERTIES GENERATED TRUE)

target_sources(controld_lib PRIVATE
  ${kv_glyph_dir}/label_glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label_render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mv_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lut_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_windows.cpp)

kv_add_test(NAME video_overlay_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/mv_labels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/pictures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/text_windows_test.cpp
  LIBS controld_lib kv_virtual_clock)
