# Qt 6 for the extension's windows and its host: found once here, used only by the
# targets that qs_qt_target marks (moc runs on those alone), and the tests of those
# targets registered by qs_qt_test.
#
#   if(QS_WITH_QT)
#     add_library(corvane_components ...)
#     qs_qt_target(corvane_components)
#     qs_qt_test(corvane_components_tests LABEL ext-browser WEBENGINE SOURCES ... LIBS ...)
#   endif()
#
# QS_WITH_QT is ON when the Qt parts build. They are skipped, with a message, when Qt 6
# is not installed (Debian: qt6-base-dev qt6-webengine-dev qt6-webchannel-dev) and in the
# sanitizer trees: Qt's libraries are not instrumented, and WebEngine's own code fails
# ASan's new/delete size check as it starts and leaks at exit, so a WebEngine test cannot
# pass there and would test Chromium rather than our code; under TSan the uninstrumented
# Qt threads would be reported as races. The release tree builds and runs them.

option(QS_BUILD_QT "Build the Qt parts when Qt 6 is installed" ON)
set(QS_WITH_QT OFF)
if(NOT QS_BUILD_QT)
  message(STATUS "Qt parts skipped: QS_BUILD_QT is OFF")
elseif(NOT QS_SANITIZE STREQUAL "")
  message(STATUS "Qt parts skipped in the ${QS_SANITIZE} sanitizer tree (Qt and WebEngine are not instrumented)")
else()
  find_package(Qt6 6.4 COMPONENTS Widgets WebEngineWidgets WebChannel Test QUIET)
  if(Qt6_FOUND)
    set(QS_WITH_QT ON)
    message(STATUS "Qt ${Qt6_VERSION}: the Qt parts build")
  else()
    message(STATUS "Qt parts skipped: Qt 6 with Widgets, WebEngineWidgets, WebChannel and Test not found "
      "(Debian: qt6-base-dev qt6-webengine-dev qt6-webchannel-dev)")
  endif()
endif()

# The Qt libraries every Qt target links: the precompiled Qt headers are made with their
# macros (QT_WIDGETS_LIB, ...), so a target that saw other macros could not use them.
set(QS_QT_LIBRARIES Qt6::Widgets Qt6::WebEngineWidgets Qt6::WebChannel)

# qs_qt_target(target): moc runs on the target's sources and the headers it lists, it
# links the Qt libraries, and the precompiled headers of the Qt kind serve it
# (cmake/build_speed.cmake). The moc output of a class is compiled with the class's own
# source, which ends with `#include "<include path>/moc_<header>.cpp"`: Qt headers are
# heavy, and a translation unit of moc output alone would parse them once more. The file
# that collects moc output not included so (mocs_compilation.cpp) is then empty and is
# compiled without the precompiled header, which would take longer to load than it.
function(qs_qt_target target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON QS_QT ON)
  target_link_libraries(${target} PRIVATE ${QS_QT_LIBRARIES})
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The environment of every Qt test: no display (the offscreen platform), and WebEngine
# without its sandbox (CI runs as root, where Chromium's sandbox cannot start) and without
# the GPU. Tests only: the product never sets these.
set(QS_QT_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
  QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu)

# qs_qt_test(name LABEL label... SOURCES ... LIBS ... [WEBENGINE]): a GoogleTest program
# of Qt code, whose sources give their own main (a QApplication around the tests). Qt
# tests run side by side; those that start WebEngine (WEBENGINE) share one lock, so
# that one Chromium runs at a time. `xvfb-run ctest ...` stays a fallback for a test that
# needs a real X display. Each carries the label "qt" too: CI runs the Qt tests in its
# release tree and every other test in the ASan tree (cmake/build_speed.cmake,
# qs_ci_release), so a test of Qt code registered some other way needs that label.
function(qs_qt_test name)
  if(NOT QS_BUILD_TESTS OR NOT QS_WITH_QT)
    return()
  endif()
  cmake_parse_arguments(T "WEBENGINE" "" "LABEL;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test GTest::gtest GTest::gmock)
  qs_qt_target(${name})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL};qt" TIMEOUT 600
    ENVIRONMENT "${QS_QT_TEST_ENVIRONMENT}")
  if(T_WEBENGINE)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK qs_webengine)
  endif()
endfunction()
