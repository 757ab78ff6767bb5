# Shared build settings of the project's own targets.

# -Wshadow=local is GCC's; clang knows only the wider -Wshadow.
set(PV_WARNINGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
    -Wcast-qual -Wformat=2 -Wimplicit-fallthrough -Wno-unused-parameter)

function(pv_target_defaults target)
  target_compile_options(${target} PRIVATE ${PV_WARNINGS})
  if(PV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(PV_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# pv_library(name SOURCES ... [LIBS ...]): one static library per subsystem folder.
function(pv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  pv_target_defaults(${name})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# wxWidgets code shares one precompiled header, built once by the first target that uses it
# (each copy is some 170 MB).
function(pv_use_wx target)
  target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES})
  target_include_directories(${target} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(${target} PUBLIC ${wxWidgets_CXX_FLAGS})
  get_property(owner GLOBAL PROPERTY PV_WX_PCH_OWNER)
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/wx_pch.h)
    set_property(GLOBAL PROPERTY PV_WX_PCH_OWNER ${target})
  endif()
endfunction()

find_package(GTest REQUIRED)

# Every test runs under testing/testrun's pv_test_run, which ends each process the test
# started when it ends, when it is stopped by a signal or by its time-out, and when ctest
# itself is stopped.
set(PV_TEST_RUN $<TARGET_FILE:pv_test_run>)

# pv_test(<folder>_<concern> SOURCES ... LIBS ... [GUI [OWN_DISPLAY]]): a GoogleTest
# program registered under its CTest name; GUI tests run on a private Xvfb when no display
# is set. OWN_DISPLAY: always on a private one, for a test that runs a window manager,
# drives the mouse and keys or judges every window shown: on a display shared with other
# tests it would act on their windows, and theirs would stand in its way.
function(pv_test name)
  cmake_parse_arguments(A "GUI;OWN_DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  foreach(src ${A_SOURCES})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src} AND NOT EXISTS ${src})
      message(WARNING "${name}: source ${src} is missing; the test is left out")
      return()
    endif()
  endforeach()
  add_executable(test_${name} ${A_SOURCES})
  pv_target_defaults(test_${name})
  target_link_libraries(test_${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(A_GUI AND A_OWN_DISPLAY)
    add_test(NAME ${name} COMMAND ${PV_TEST_RUN} ${PROJECT_SOURCE_DIR}/tests/run-gui-test.sh --own-display
                                  $<TARGET_FILE:test_${name}>)
  elseif(A_GUI)
    add_test(NAME ${name} COMMAND ${PV_TEST_RUN} ${PROJECT_SOURCE_DIR}/tests/run-gui-test.sh $<TARGET_FILE:test_${name}>)
  else()
    add_test(NAME ${name} COMMAND ${PV_TEST_RUN} $<TARGET_FILE:test_${name}>)
  endif()
  # The limit only stops a test that hangs: it is several times a test's time on a quiet
  # machine, because a machine whose every CPU is busy runs the same test that much slower.
  if(A_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "PV_SOURCE_DIR=${PROJECT_SOURCE_DIR};PV_BINARY_DIR=${PROJECT_BINARY_DIR};TZ=Europe/London")
endfunction()

# Adds every immediate sub-folder that has its own CMakeLists.txt, so that each
# subsystem's tests or tools are added by their owners without touching a shared list.
function(pv_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# pv_subsystem(<name> [LIBS ...]): the folder's headless sources (*.cpp at its top) form
# the static library pv_<name>; the wxWidgets sources in its ui/ folder form pv_<name>_ui.
# The document's methods are spread over the subsystems, so the libraries are linked as
# one group (pv_headless, pv_gui) rather than in a fixed order.
set_property(GLOBAL PROPERTY PV_HEADLESS_LIBS "")
set_property(GLOBAL PROPERTY PV_GUI_LIBS "")
function(pv_subsystem name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    pv_library(pv_${name} SOURCES ${srcs} LIBS ${A_LIBS})
    set_property(GLOBAL APPEND PROPERTY PV_HEADLESS_LIBS pv_${name})
  endif()
  if(PV_BUILD_GUI)
    file(GLOB uisrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
    if(uisrcs)
      pv_library(pv_${name}_ui SOURCES ${uisrcs} LIBS ${A_LIBS})
      pv_use_wx(pv_${name}_ui)
      set_property(GLOBAL APPEND PROPERTY PV_GUI_LIBS pv_${name}_ui)
    endif()
  endif()
endfunction()

function(pv_make_link_groups)
  if(TARGET pv_headless)
    return()
  endif()
  get_property(headless GLOBAL PROPERTY PV_HEADLESS_LIBS)
  get_property(gui GLOBAL PROPERTY PV_GUI_LIBS)
  add_library(pv_headless INTERFACE)
  if(headless)
    target_link_libraries(pv_headless INTERFACE "$<LINK_GROUP:RESCAN,${headless}>")
  endif()
  target_link_libraries(pv_headless INTERFACE pv_platform)
  if(PV_BUILD_GUI)
    add_library(pv_gui INTERFACE)
    set(all ${gui} ${headless})
    if(TARGET pv_platform_ui)
      list(APPEND all pv_platform_ui)
    endif()
    if(all)
      target_link_libraries(pv_gui INTERFACE "$<LINK_GROUP:RESCAN,${all}>")
    endif()
    target_link_libraries(pv_gui INTERFACE pv_platform ${wxWidgets_LIBRARIES})
  endif()
endfunction()
