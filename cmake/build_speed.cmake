# How the tree builds fast: the compiler cache, the linker, unity builds and the shared
# precompiled headers. Included by the top-level build file before the first target
# (qs_build_speed_defaults) and after the last one (qs_build_speed_targets).

option(QS_UNITY_BUILD "Compile the sources of each target in batches (off to find a missing #include)" ON)
set(QS_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")
option(QS_PRECOMPILED_HEADERS "Share precompiled headers between the targets of the tree" ON)

macro(qs_build_speed_defaults)
  # ccache: absolute paths under the source root are hashed relative to it and the build
  # folder not at all, so a clone in another folder hits what an earlier build of the same
  # sources compiled; precompiled headers are cacheable with the sloppiness below. The
  # cache folder is ccache's own default (the user's cache folder) unless CCACHE_DIR says.
  find_program(CCACHE_PROGRAM ccache)
  find_program(QS_ENV_PROGRAM env)
  if(CCACHE_PROGRAM AND QS_ENV_PROGRAM)
    set(qs_launcher ${QS_ENV_PROGRAM} CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${qs_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${qs_launcher})
    # A unity batch includes its sources by absolute path, so __FILE__ (every test
    # assertion holds it) would name this clone: it names the source from the root instead.
    add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  endif()

  # mold links the test programs several times faster than ld.bfd.
  find_program(QS_MOLD mold)
  if(QS_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()

  set(CMAKE_UNITY_BUILD ${QS_UNITY_BUILD})
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QS_UNITY_BATCH_SIZE})
endmacro()

# The heavy headers most targets include, precompiled once per tree. They are named in
# angle brackets, so that the generated header holds no path of this clone and the cache
# serves a clone in another folder.
set(QS_PCH_LIBRARY_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <expected> <filesystem> <functional> <map>
  <memory> <optional> <span> <string> <string_view> <utility> <variant> <vector>
  <absl/container/flat_hash_map.h> <absl/container/flat_hash_set.h> <fmt/format.h> <nlohmann/json.hpp>)
set(QS_PCH_TEST_HEADERS ${QS_PCH_LIBRARY_HEADERS} <gmock/gmock.h> <gtest/gtest.h>)
# The Qt targets' own: the Qt headers their sources share, beside the library ones.
set(QS_PCH_QT_HEADERS ${QS_PCH_LIBRARY_HEADERS}
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QVariant> <QtCore/QTimer>
  <QtGui/QAction> <QtGui/QKeyEvent> <QtGui/QKeySequence> <QtWidgets/QApplication> <QtWidgets/QMenu>
  <QtWidgets/QWidget> <QtWebChannel/QWebChannel> <QtWebEngineCore/QWebEnginePage>
  <QtWebEngineCore/QWebEngineScript> <QtWebEngineWidgets/QWebEngineView>)

# The donors of the shared precompiled headers, made once the packages are found: one for
# libraries and programs, one for test programs (the test frameworks' macros stay out of
# library code). A header is used only where it was compiled with the same macros, so the
# donors see the packages' macros as their users do (-Winvalid-pch tells of a header that
# could not be used).
macro(qs_precompiled_header_donors)
  if(QS_PRECOMPILED_HEADERS)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
    add_library(qs_pch_library OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(qs_pch_library PRIVATE fmt::fmt absl::flat_hash_map absl::flat_hash_set
      nlohmann_json::nlohmann_json)
    target_precompile_headers(qs_pch_library PRIVATE ${QS_PCH_LIBRARY_HEADERS})
    # Position-independent code (the libraries the extension's shared library holds,
    # compiled without unique symbols) needs a header compiled that way.
    add_library(qs_pch_library_pic OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    set_target_properties(qs_pch_library_pic PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(qs_pch_library_pic PRIVATE -fno-gnu-unique)
    target_link_libraries(qs_pch_library_pic PRIVATE fmt::fmt absl::flat_hash_map absl::flat_hash_set
      nlohmann_json::nlohmann_json)
    target_precompile_headers(qs_pch_library_pic PRIVATE ${QS_PCH_LIBRARY_HEADERS})
    if(QS_BUILD_TESTS)
      add_library(qs_pch_test OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
      target_link_libraries(qs_pch_test PRIVATE fmt::fmt absl::flat_hash_map absl::flat_hash_set
        nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
      target_precompile_headers(qs_pch_test PRIVATE ${QS_PCH_TEST_HEADERS})
    endif()
    # Qt code is position independent (Qt asks for -fPIC) and sees Qt's macros: one donor
    # for every Qt target (cmake/qt.cmake), tests included. A header of this size takes
    # longer to make than to parse once, so one donor serves them all; the test programs'
    # own macros (QtTest's folders, GoogleTest's) are not named in it, so it stays valid
    # for them.
    if(QS_WITH_QT)
      add_library(qs_pch_qt OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
      target_compile_options(qs_pch_qt PRIVATE -fno-gnu-unique)
      target_link_libraries(qs_pch_qt PRIVATE fmt::fmt absl::flat_hash_map absl::flat_hash_set
        nlohmann_json::nlohmann_json ${QS_QT_LIBRARIES})
      target_precompile_headers(qs_pch_qt PRIVATE ${QS_PCH_QT_HEADERS})
    endif()
  endif()
endmacro()

# Every target below DIR, subfolders included.
function(qs_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qs_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# qs_unity_skip(target sources...): the sources (paths from the source root) compile on
# their own, outside the target's unity batches (cmake/unity_skips.cmake lists them).
function(qs_unity_skip target)
  if(NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Each compiled target reuses the precompiled header of its kind: Qt targets (qs_qt_target)
# the Qt one, test programs (those that link GoogleTest) the test one, every other target
# the library one. The sources that cannot join a unity batch are set apart first.
function(qs_build_speed_targets)
  include(${PROJECT_SOURCE_DIR}/cmake/unity_skips.cmake OPTIONAL)
  qs_targets_below(${PROJECT_SOURCE_DIR} targets)
  # Test programs compile at -Og in the optimised builds: their own code needs no speed,
  # the libraries they test keep the build's optimisation, and -Og costs about half of
  # -O3's compile time. Qt tests keep the build's level with the Qt header they share.
  if(QS_BUILD_TESTS)
    foreach(target IN LISTS targets qs_pch_test)
      if(NOT TARGET ${target})
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(qt ${target} QS_QT)
      if((target STREQUAL "qs_pch_test" OR links MATCHES "GTest::") AND NOT qt)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
      endif()
    endforeach()
  endif()
  if(NOT QS_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(qs_fmt_definitions fmt::fmt INTERFACE_COMPILE_DEFINITIONS)
  if(NOT qs_fmt_definitions)
    set(qs_fmt_definitions)
  endif()
  foreach(target IN LISTS targets)
    if(target MATCHES "^qs_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # fmt's package macro (FMT_SHARED) changes nothing on this platform but the header's
    # validity: every user of the header gets it.
    target_compile_definitions(${target} PRIVATE ${qs_fmt_definitions})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
    get_target_property(qt ${target} QS_QT)
    if(qt)
      target_precompile_headers(${target} REUSE_FROM qs_pch_qt)
    elseif(QS_BUILD_TESTS AND links MATCHES "GTest::")
      target_precompile_headers(${target} REUSE_FROM qs_pch_test)
    elseif(pic AND NOT type STREQUAL "EXECUTABLE")
      target_precompile_headers(${target} REUSE_FROM qs_pch_library_pic)
    else()
      target_precompile_headers(${target} REUSE_FROM qs_pch_library)
    endif()
  endforeach()
endfunction()

# qs_ci_release: what CI builds in its release tree. The ASan + UBSan tree builds and runs
# every test program that does not need Qt, so the release tree leaves those out (about
# half of its build) and keeps the programs, libraries, probes and the Qt tests, which
# run only here. Every target still builds by default; this one only gathers the rest.
function(qs_ci_release_target)
  qs_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(kept)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE|UTILITY)$"
       OR target STREQUAL "qs_pch_test")
      continue()
    endif()
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(excluded)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(qt ${target} QS_QT)
    if(type STREQUAL "EXECUTABLE" AND links MATCHES "GTest::" AND NOT qt)
      continue()
    endif()
    list(APPEND kept ${target})
  endforeach()
  add_custom_target(qs_ci_release)
  if(kept)
    add_dependencies(qs_ci_release ${kept})
  endif()
endfunction()
