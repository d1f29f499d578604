# Test helpers: every test binary is GoogleTest under CTest with a label.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# kv_add_test(NAME n SOURCES ... [LIBS ...] [LABELS unit|system|peer] [TSAN] [SERIAL] [HEAVY] [TIMEOUT s]
#             [LOCK name] [COST s])
# (TSAN tests carry the label tsan; TIMEOUT, 300 s unless given, is each test's;
# tests that share a LOCK name never run at the same time; SERIAL tests run
# beside no other, so that a bound on a response time measures the program,
# not the machine's other tests; COST, the seconds a test takes, makes a
# parallel run start the long ones first, so that they do not end it alone;
# HEAVY tests each run a whole program stack (the device, panelui on its
# display, a web engine) whose screens and captures keep real time: each
# counts as three of a parallel run's jobs, so that the four jobs of a small
# machine's run (scripts/test's least) hold one of them, eight hold two.)
# TSAN tests are the thread-stress targets: they build only in the thread
# build, and only they build there.
function(kv_add_test)
  cmake_parse_arguments(T "TSAN;SERIAL;HEAVY" "NAME;TIMEOUT;LOCK;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KV_SIMULATORS)  # tests run on the simulated hardware
    return()
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(SANITIZE STREQUAL "thread" AND NOT T_TSAN)
    return()
  endif()
  if(T_TSAN AND NOT SANITIZE STREQUAL "thread")
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kv_testkit GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_TSAN)
    set(T_LABELS tsan)
    set_property(GLOBAL APPEND PROPERTY KV_TSAN_TESTS ${T_NAME})
  endif()
  # One label a test: gtest_discover_tests cannot pass a list through. Cases of a
  # table keep their own names: the printed values are raw bytes for most rows.
  set(lock)
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_SERIAL)
    list(APPEND lock RUN_SERIAL TRUE)
  endif()
  if(T_HEAVY)
    list(APPEND lock PROCESSORS 3)
  endif()
  set(cost)
  if(T_COST)
    set(cost COST ${T_COST})
  endif()
  # The engines of tests running side by side are not pinned to the
  # device's cores (engine/core/thread_services.h).
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT} ENVIRONMENT KV_CORE_PINNING=off ${lock} ${cost})
endfunction()

# kv_add_fuzz(NAME n SOURCES ... [LIBS ...] [SECONDS s] [SEEDS folder]): libFuzzer
# target, run briefly by ctest. SEEDS: a folder of inputs kept in the source
# tree (ones that found a fault), run first every time and never written to.
# Needs clang; skipped with a message otherwise.
function(kv_add_fuzz)
  cmake_parse_arguments(F "" "NAME;SECONDS;SEEDS" "SOURCES;LIBS" ${ARGN})
  if(SANITIZE STREQUAL "thread" OR NOT KV_SIMULATORS)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(STATUS "fuzz target ${F_NAME} needs clang; not built")
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 5)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(seeds)
  if(F_SEEDS)
    file(GLOB seed_files CONFIGURE_DEPENDS ${F_SEEDS}/*)
    list(JOIN seed_files "," seed_list)
    set(seeds -seed_inputs=${seed_list})
  endif()
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -rss_limit_mb=1024 ${seeds})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

# kv_add_bench(NAME n SOURCES ... [LIBS ...]): Google Benchmark binary, built
# in the unsanitized trees and run by scripts/bench, never by the tests.
function(kv_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(SANITIZE STREQUAL "thread")
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY KV_BENCHMARKS ${B_NAME})
endfunction()
