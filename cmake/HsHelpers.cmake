# hs_check_links(library...): for each library, a program made of every
# object of the library and only what its link line names. A library that
# uses another without naming it fails the build here, with the symbol the
# linker could not find, instead of being carried by whatever else a program
# happens to link.
function(hs_check_links)
  foreach(name IN LISTS ARGN)
    if(NOT TARGET ${name})
      continue()
    endif()
    add_executable(${name}_links ${CMAKE_SOURCE_DIR}/cmake/link_check_main.cpp)
    target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    set_target_properties(${name}_links PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_checks AUTOMOC OFF)
  endforeach()
endfunction()

# add_hs_test(name GTEST|QTEST [GUI] [PG] SOURCES ... [LIBS ...])
#   GTEST links GoogleTest's main; QTEST expects the test to provide QTEST_MAIN.
#   GUI runs the test on the offscreen platform.
#   PG marks a test that needs the PostgreSQL server scripts/test.sh starts
#   (it reads HENGSU_TEST_PG_* and skips itself when they are not set).
function(add_hs_test name)
  cmake_parse_arguments(T "GTEST;QTEST;GUI;PG" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE hs_common_cfg ${T_LIBS})
  if(T_GTEST)
    find_package(GTest REQUIRED)
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  endif()
  if(T_QTEST)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    target_link_libraries(${name} PRIVATE Qt6::Test)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(env "HENGSU_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(T_PG)
    set_tests_properties(${name} PROPERTIES LABELS pg)
  endif()
endfunction()

# add_hs_bench(name SOURCES ... [LIBS ...])
function(add_hs_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE hs_common_cfg benchmark::benchmark ${B_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
