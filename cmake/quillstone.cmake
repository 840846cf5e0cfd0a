# Helpers shared by every folder's build file.

# qs_link_allocator(target): programs we ship use mimalloc, except under sanitizers,
# which replace malloc themselves.
function(qs_link_allocator target)
  if(QS_SANITIZE STREQUAL "")
    target_link_libraries(${target} PRIVATE mimalloc)
    target_compile_definitions(${target} PRIVATE QS_MIMALLOC=1)
  endif()
endfunction()

# qs_test(name LABEL label... SOURCES ... LIBS ...): one GoogleTest binary registered with
# CTest under the given label. Tests run from their own folder so fixtures resolve.
function(qs_test name)
  if(NOT QS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LABEL;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT 600)
endfunction()
