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

# The product version, one place for the program's --version and the version note.
set(QS_PRODUCT_VERSION "6.2.0.1027")
string(REPLACE "." ";" QS_PRODUCT_VERSION_PARTS "${QS_PRODUCT_VERSION}")

# qs_version_note(target): the target carries the product version as an ELF note.
function(qs_version_note target)
  list(GET QS_PRODUCT_VERSION_PARTS 0 major)
  list(GET QS_PRODUCT_VERSION_PARTS 1 minor)
  list(GET QS_PRODUCT_VERSION_PARTS 2 release)
  list(GET QS_PRODUCT_VERSION_PARTS 3 build)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/version_note.c)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/version_note.c TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_DEFINITIONS
    "QS_VERSION_MAJOR=${major};QS_VERSION_MINOR=${minor};QS_VERSION_RELEASE=${release};QS_VERSION_BUILD=${build}")
endfunction()
