# Compiler settings shared by every component.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)

# The clang trees link with lld: several hundred test programs, each linked
# in a fraction of the time the default linker takes. (The GCC device build
# keeps the default linker, whose warnings about the static C library guard
# controld's static link.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_program(KV_LLD ld.lld)
  if(KV_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# SANITIZE=address (ASan+UBSan, what the tests run) or thread (TSan targets only).
set(SANITIZE "" CACHE STRING "address, thread or empty")
if(SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Coverage for the fuzz targets, which link the code under test as it is.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
elseif(SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Host builds carry the simulated hardware (sim/) and the DEVICE_SIM branches that
# open it; a device build turns this off and carries neither.
option(KV_SIMULATORS "compile the simulators and the DEVICE_SIM branches" ON)
if(KV_SIMULATORS)
  add_compile_definitions(KV_SIMULATORS=1)
endif()
