# Helpers shared by the folder build files.
#
# Every folder under src/ builds one core library (no Qt Widgets) and, where it
# has windows, one gui library. Libraries name their dependencies themselves, so
# a test target pulls in only what it needs and a broken folder does not stop
# the others from building.

# orvo_library(<name> [GUI] SOURCES ... DEPENDS ...)
function(orvo_library name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_GUI)
    target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_DEPENDS})
  else()
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql ${ARG_DEPENDS})
  endif()
endfunction()

# orvo_test(<name> [GUI] SOURCES ... DEPENDS ...)
# One test executable per folder (GUI: with a QApplication, for windows);
# tests are listed by ctest at test time, so a test binary never runs during
# the build.
function(orvo_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(support orvo_test_support_gui)
  else()
    set(support orvo_test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${support} ${ARG_DEPENDS} GTest::gtest)
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
