# Helpers shared by every target of the project.

# Warnings for our own code.
function(halcyra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

option(HALCYRA_PCH "Precompile the Qt and standard headers of each layer" ON)

# The Qt modules of each layer. Targets of one layer share its precompiled
# header, which needs the same compile definitions, so every target of a layer
# links the layer's whole set. The libraries need no widgets: Gui only for the
# colour and validator types of the parameter tree.
add_library(halcyra_qt_lib INTERFACE)
target_link_libraries(halcyra_qt_lib INTERFACE
  Qt5::Core Qt5::Gui Qt5::Network Qt5::SerialPort Qt5::Xml Qt5::Sql Qt5::Concurrent)
add_library(halcyra_qt_gui INTERFACE)
target_link_libraries(halcyra_qt_gui INTERFACE halcyra_qt_lib Qt5::Widgets Qt5::Svg PkgConfig::QWT)
# The console log names each message's source file, also in release builds.
target_compile_definitions(halcyra_qt_gui INTERFACE QT_MESSAGELOGCONTEXT)

# What each layer's precompiled header holds: the Qt and standard headers that
# its sources include most, not Qt's umbrella headers. A header of a few hundred
# megabytes costs every translation unit more to load than it saves.
set(HALCYRA_PCH_LIB
  <QByteArray> <QDebug> <QHash> <QHostAddress> <QList> <QMap> <QMetaType> <QObject>
  <QPair> <QPointer> <QSet> <QSharedPointer> <QString> <QStringList> <QVariant> <QVector>
  <QtEndian> <QtGlobal>
  <algorithm> <cmath> <cstdint> <cstring> <functional> <memory> <optional> <vector>)
set(HALCYRA_PCH_GUI ${HALCYRA_PCH_LIB} <QWidget> <QAbstractItemModel> <QColor>)

# One precompiled header per layer, built once by a small holder target.
function(halcyra_pch_holder name qtset)
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_dummy.cpp)
  target_link_libraries(${name} PUBLIC ${qtset})
  if(HALCYRA_PCH)
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
endfunction()
halcyra_pch_holder(halcyra_pch_lib halcyra_qt_lib ${HALCYRA_PCH_LIB})
# The windows' header is built only once a window folder exists.
if(EXISTS ${PROJECT_SOURCE_DIR}/gui/common/CMakeLists.txt)
  halcyra_pch_holder(halcyra_pch_gui halcyra_qt_gui ${HALCYRA_PCH_GUI})
endif()

# Tests share one precompiled header of their own (QtTest on top).
add_library(halcyra_test_common INTERFACE)
target_link_libraries(halcyra_test_common INTERFACE halcyra_qt_lib Qt5::Test)
halcyra_pch_holder(halcyra_test_pch halcyra_test_common ${HALCYRA_PCH_LIB} <QtTest/QtTest>)
# Tests of the windows' layer have their own (QtTest with its widget functions).
if(EXISTS ${PROJECT_SOURCE_DIR}/gui/common/CMakeLists.txt)
  add_library(halcyra_test_gui_common INTERFACE)
  target_link_libraries(halcyra_test_gui_common INTERFACE halcyra_test_common halcyra_qt_gui)
  halcyra_pch_holder(halcyra_test_gui_pch halcyra_test_gui_common ${HALCYRA_PCH_GUI} <QtTest/QtTest>)
endif()

# A target of the libraries (LAYER lib, the default) or of the windows (LAYER gui)
# links its layer's Qt set and reuses its precompiled header.
function(halcyra_use_layer target)
  cmake_parse_arguments(L "" "LAYER" "" ${ARGN})
  if(NOT L_LAYER)
    set(L_LAYER lib)
  endif()
  target_link_libraries(${target} PUBLIC halcyra_qt_${L_LAYER})
  if(HALCYRA_PCH)
    target_precompile_headers(${target} REUSE_FROM halcyra_pch_${L_LAYER})
  endif()
endfunction()

function(halcyra_reuse_pch target holder)
  if(HALCYRA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endif()
endfunction()

# Adds one Qt Test executable registered with CTest.
#   halcyra_add_test(NAME name SOURCES a.cpp ... LIBS ... [LABELS unit net gui slow] [TIMEOUT s]
#                    [LAYER gui])
# LAYER gui builds a test of the windows' layer with that layer's Qt set.
function(halcyra_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;LAYER" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE halcyra_test_common halcyra_resources ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(T_LAYER STREQUAL "gui")
    target_link_libraries(${T_NAME} PRIVATE halcyra_test_gui_common)
    halcyra_reuse_pch(${T_NAME} halcyra_test_gui_pch)
  else()
    halcyra_reuse_pch(${T_NAME} halcyra_test_pch)
  endif()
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
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark halcyra_qt_lib halcyra_resources ${B_LIBS})
  halcyra_reuse_pch(${B_NAME} halcyra_pch_lib)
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
    target_link_libraries(${F_NAME} PRIVATE halcyra_qt_lib ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz/replay_main.cpp)
    target_link_libraries(${F_NAME} PRIVATE halcyra_qt_lib ${F_LIBS})
    halcyra_reuse_pch(${F_NAME} halcyra_pch_lib)
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 120 LABELS fuzz
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_property(GLOBAL APPEND PROPERTY HALCYRA_FUZZ_CORPUS "${F_NAME}=${F_CORPUS}")
endfunction()
