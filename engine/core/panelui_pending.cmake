# Stand-ins for the engine API entry points panelui's start-up calls.
target_sources(castkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../pending/panelui.cpp)
target_include_directories(castkit PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../pending)
