# Helpers shared by every target of the project.

# Warnings for our own code.
function(halcyra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# The precompiled header of the libraries: Qt's most used headers plus the
# standard library. Targets that reuse it must see the same compile definitions,
# so every library target links the full Qt set (see halcyra_qt_common).
add_library(halcyra_qt_common INTERFACE)
target_link_libraries(halcyra_qt_common INTERFACE
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Sql Qt5::Network Qt5::SerialPort
  Qt5::Xml Qt5::Svg Qt5::Concurrent)

set(HALCYRA_PCH_HEADERS
  <QtCore/QtCore>
  <QtNetwork/QtNetwork>
  <QtXml/QtXml>
  <vector> <memory> <functional> <algorithm> <cstring> <cstdint>)

add_library(halcyra_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(halcyra_pch PUBLIC halcyra_qt_common)
target_precompile_headers(halcyra_pch PRIVATE ${HALCYRA_PCH_HEADERS})

# Tests share one precompiled header of their own (QtTest on top).
add_library(halcyra_test_common INTERFACE)
target_link_libraries(halcyra_test_common INTERFACE halcyra_qt_common Qt5::Test)
add_library(halcyra_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(halcyra_test_pch PUBLIC halcyra_test_common)
target_precompile_headers(halcyra_test_pch PRIVATE ${HALCYRA_PCH_HEADERS} <QtTest/QtTest>)

function(halcyra_use_pch target)
  target_precompile_headers(${target} REUSE_FROM halcyra_pch)
endfunction()

# Adds one Qt Test executable registered with CTest.
#   halcyra_add_test(NAME name SOURCES a.cpp ... LIBS ... [LABELS unit net gui slow] [TIMEOUT s])
function(halcyra_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE halcyra_test_common halcyra_resources ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_precompile_headers(${T_NAME} REUSE_FROM halcyra_test_pch)
  halcyra_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HALCYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Adds one Google Benchmark executable (built, not run by CI).
function(halcyra_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark halcyra_qt_common halcyra_resources ${B_LIBS})
  target_precompile_headers(${B_NAME} REUSE_FROM halcyra_pch)
endfunction()

# Includes every <area>/sources*.cmake below a library folder; each one appends
# its files to the library with target_sources().
macro(halcyra_include_areas target dir)
  file(GLOB _areas CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*/sources*.cmake)
  list(SORT _areas)
  foreach(_a ${_areas})
    include(${dir}/${_a})
  endforeach()
endmacro()

# Adds every subfolder that has a CMakeLists.txt (tests and benchmarks).
macro(halcyra_add_subdirs dir)
  file(GLOB _subs CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT _subs)
  foreach(_s ${_subs})
    if(IS_DIRECTORY ${dir}/${_s} AND EXISTS ${dir}/${_s}/CMakeLists.txt)
      add_subdirectory(${dir}/${_s})
    endif()
  endforeach()
endmacro()

# Adds one fuzz target (a file defining LLVMFuzzerTestOneInput).
#   halcyra_add_fuzz(NAME name SOURCES f.cpp LIBS ... CORPUS folder)
# With the ordinary compiler it becomes a CTest (label "fuzz") that replays the
# seed corpus; with HALCYRA_BUILD_FUZZ (clang) it links libFuzzer with ASan and
# UBSan, for scripts/fuzz.sh.
function(halcyra_add_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(HALCYRA_BUILD_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE halcyra_qt_common ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz/replay_main.cpp)
    target_link_libraries(${F_NAME} PRIVATE halcyra_qt_common ${F_LIBS})
    target_precompile_headers(${F_NAME} REUSE_FROM halcyra_pch)
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 120 LABELS fuzz
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  set_property(GLOBAL APPEND PROPERTY HALCYRA_FUZZ_CORPUS "${F_NAME}=${F_CORPUS}")
endfunction()
