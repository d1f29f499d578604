# FFmpeg's demuxer: libavformat is linked only into the module
# libcastkit_demux.so beside the engine library, opened on the first file the
# engine or the UI-process library opens (demux.h).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_AVFORMAT REQUIRED IMPORTED_TARGET libavformat)
target_sources(castkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/demux.cpp)
add_library(castkit_demux MODULE ${CMAKE_CURRENT_LIST_DIR}/demux_module.cpp)
target_link_libraries(castkit_demux PRIVATE PkgConfig::KV_AVFORMAT)
set_target_properties(castkit_demux PROPERTIES PREFIX "lib" OUTPUT_NAME castkit_demux
  LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:castkit>)
# Whatever opens a media file needs the module built.
add_dependencies(castkit castkit_demux)
