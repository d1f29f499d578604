# Kernel uevent sockets (netlink on the device, a simulated multicast under
# DEVICE_SIM), shared by the USB gadgets.
target_sources(castkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/uevent_socket.cpp)
kv_add_test(NAME uevent_socket_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/uevent_socket_test.cpp
  LIBS castkit kv_alsa_sim)
