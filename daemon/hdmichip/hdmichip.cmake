# The HDMI chip driver's interface and the seam the monitor thread calls it through.
target_sources(controld_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gsv_seam.cpp)
