# Helpers shared by every target of the project.

# Warnings for our own code.
function(halcyra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

option(HALCYRA_PCH "Precompile the Qt and standard headers of each layer" ON)

# Executables link with lld where it is installed (scripts/deps.sh installs
# it): the test programs each link the whole static libraries, and GNU ld
# spent several times lld's CPU time on each of those links.
option(HALCYRA_LLD "Link with lld when it is installed" ON)
if(HALCYRA_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" HALCYRA_HAVE_LLD)
  if(HALCYRA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# RelWithDebInfo builds carry line tables only (-g1): a backtrace in gdb still
# names each frame's function, file and line, but shows no arguments and no
# local variables. Full debug information cost a fifth of the libraries'
# compilation time and made every link read and copy it. A Debug build keeps
# full debug information everywhere.
function(halcyra_line_tables target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# Unity builds: the sources of a library or of a test folder's executable are
# compiled in batches, one translation unit each, so that the Qt, standard and
# project headers they share are parsed once a batch instead of once a file.
# On by default, as in scripts/build.sh (and so scripts/test.sh and CI); OFF
# keeps one translation unit per source, which rebuilds less after a change
# to one file. Every file includes what it uses, so both modes build;
# scripts/include_check.py compiles files one at a time without the
# precompiled header to keep it so. In a unity build, file-local names
# (anonymous namespaces, static functions, file-level using-declarations) of
# one target must differ between its sources; a test source whose helpers
# share names with another test of its folder keeps its code in a namespace
# named after its test class (see docs/development.md). Batches of sixteen
# compile the libraries for about a sixth less CPU time than batches of eight,
# since each batch parses the shared Qt, standard and project headers once.
option(HALCYRA_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(HALCYRA_UNITY_BATCH 16 CACHE STRING "Sources per unity translation unit")

function(halcyra_unity target)
  if(HALCYRA_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HALCYRA_UNITY_BATCH})
  endif()
endfunction()

# Sources that stay translation units of their own in a unity build: each
# defines a file-local helper under a name that another file of its target
# also uses (the translation helper tr() and its context, an unscoped enum's
# values), or declares or registers a meta type that another file declares
# too. Paths are relative to the calling folder.
function(halcyra_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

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
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  halcyra_line_tables(${name})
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
# The tests' own code (test executables, their support libraries and the
# precompiled headers they share) is compiled at -O1 in RelWithDebInfo: the
# code under test keeps its libraries' -O2, and test code, mostly macros and
# fixtures that run once, compiles for about a third less CPU time. Every
# target that reuses a tests' precompiled header gets the same level as the
# header (see halcyra_reuse_pch).
function(halcyra_test_code_level target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
endfunction()

add_library(halcyra_test_common INTERFACE)
target_link_libraries(halcyra_test_common INTERFACE halcyra_qt_lib Qt5::Test)
halcyra_pch_holder(halcyra_test_pch halcyra_test_common ${HALCYRA_PCH_LIB} <QtTest/QtTest>)
halcyra_test_code_level(halcyra_test_pch)
# Tests of the windows' layer have their own (QtTest with its widget functions).
if(EXISTS ${PROJECT_SOURCE_DIR}/gui/common/CMakeLists.txt)
  add_library(halcyra_test_gui_common INTERFACE)
  target_link_libraries(halcyra_test_gui_common INTERFACE halcyra_test_common halcyra_qt_gui)
  halcyra_pch_holder(halcyra_test_gui_pch halcyra_test_gui_common ${HALCYRA_PCH_GUI} <QtTest/QtTest>)
  halcyra_test_code_level(halcyra_test_gui_pch)
endif()

# Test programs are linked without debug sections in RelWithDebInfo: each
# links the whole static libraries, whose line tables would otherwise be
# copied into every program. Failures name their file and line through the
# test macros; symbols stay, so profilers still name functions.
function(halcyra_test_debuginfo target)
  halcyra_line_tables(${target})
  get_target_property(_type ${target} TYPE)
  # ThreadSanitizer's reports name file and line only with the line tables.
  if(_type STREQUAL "EXECUTABLE" AND NOT HALCYRA_TSAN)
    target_link_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Wl,--strip-debug>)
  endif()
endfunction()
halcyra_test_debuginfo(halcyra_test_pch)
if(TARGET halcyra_test_gui_pch)
  halcyra_test_debuginfo(halcyra_test_gui_pch)
endif()

# A target of the libraries (LAYER lib, the default) or of the windows (LAYER gui)
# links its layer's Qt set and reuses its precompiled header.
function(halcyra_use_layer target)
  cmake_parse_arguments(L "" "LAYER" "" ${ARGN})
  if(NOT L_LAYER)
    set(L_LAYER lib)
  endif()
  target_link_libraries(${target} PUBLIC halcyra_qt_${L_LAYER})
  halcyra_unity(${target})
  halcyra_line_tables(${target})
  if(HALCYRA_PCH)
    target_precompile_headers(${target} REUSE_FROM halcyra_pch_${L_LAYER})
  endif()
endfunction()

# Tests, fuzz targets and benchmarks reuse a holder's precompiled header. Their
# moc collection file is mostly empty (a test includes its own .moc), and
# loading a header of a hundred megabytes or more costs it several CPU-seconds
# for nothing, so it goes without.
function(halcyra_reuse_pch target holder)
  halcyra_line_tables(${target})
  if(holder STREQUAL "halcyra_test_pch" OR holder STREQUAL "halcyra_test_gui_pch")
    halcyra_test_code_level(${target})
  endif()
  if(HALCYRA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${holder})
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# The interface target and precompiled header of test code of a layer: the
# windows' (gui) or the libraries' (anything else).
function(halcyra_test_layer layer common_out pch_out)
  if(layer STREQUAL "gui")
    set(${common_out} halcyra_test_gui_common PARENT_SCOPE)
    set(${pch_out} halcyra_test_gui_pch PARENT_SCOPE)
  else()
    set(${common_out} halcyra_test_common PARENT_SCOPE)
    set(${pch_out} halcyra_test_pch PARENT_SCOPE)
  endif()
endfunction()

# The tests that scripts/tsan.sh runs in a ThreadSanitizer build.
set(HALCYRA_TSAN_TESTS test_pxl_soundfield_simulation test_pxl_soundfield_tsanhandovers)

# Adds one Qt Test registered with CTest.
#   halcyra_add_test(NAME name SOURCES a.cpp ... LIBS ... [LABELS unit net gui slow] [TIMEOUT s]
#                    [LAYER gui])
# LAYER gui builds a test of the windows' layer with that layer's Qt set.
# A test whose source ends with HALCYRA_TEST_MAIN(TestClass) (tests/support/
# testmain.h), or with HALCYRA_WIDGET_TEST_MAIN / HALCYRA_GUI_TEST_MAIN
# (tests/support/widgettestmain.h) where it needs a QApplication /
# QGuiApplication as QTEST_MAIN gives it, joins the one executable of its
# folder, tests_<layer>_<area>,
# and its CTest entry runs that executable with the class name. A test that
# still has its own main (QTEST_MAIN and its kin) stays an executable of its
# own, named after the test. The CTest entry has the test's name, labels,
# time-out and environment either way; its working folder is the test
# folder's build folder. Which way a test goes is read when CMake runs: after
# switching a source between the two, run CMake again (the build otherwise
# stops at a second main, or the test prints its usage).
function(halcyra_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;LAYER" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(_class "")
  foreach(_s ${T_SOURCES})
    get_filename_component(_abs ${_s} ABSOLUTE)
    if(_abs MATCHES "\\.(cpp|cxx|cc)$" AND EXISTS ${_abs})
      file(STRINGS ${_abs} _line REGEX "^[ \t]*HALCYRA_(WIDGET_|GUI_)?TEST_MAIN[ \t]*\\([ \t]*[A-Za-z_][A-Za-z_0-9:]*[ \t]*\\)")
      if(_line)
        string(REGEX REPLACE ".*HALCYRA_(WIDGET_|GUI_)?TEST_MAIN[ \t]*\\([ \t]*([A-Za-z_][A-Za-z_0-9:]*).*" "\\2" _class "${_line}")
      endif()
    endif()
  endforeach()
  halcyra_test_layer("${T_LAYER}" _common _pch)

  if(_class)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" _rel "${_rel}")
    set(_target tests_${_rel})
    # In a ThreadSanitizer build the executable of a folder that holds a test
    # run with the sanitizer holds those tests alone (scripts/tsan.sh builds
    # only it); the folder's other tests go to an executable of their own.
    if(HALCYRA_TSAN AND NOT T_NAME IN_LIST HALCYRA_TSAN_TESTS)
      foreach(_t ${HALCYRA_TSAN_TESTS})
        if(_t MATCHES "^test_${_rel}_")
          set(_target tests_${_rel}_unsanitized)
        endif()
      endforeach()
    endif()
    if(NOT TARGET ${_target})
      add_executable(${_target})
      target_link_libraries(${_target} PRIVATE halcyra_testmain ${_common} halcyra_resources)
      target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      halcyra_reuse_pch(${_target} ${_pch})
      halcyra_test_debuginfo(${_target})
      halcyra_warnings(${_target})
      halcyra_unity(${_target})
    endif()
    target_sources(${_target} PRIVATE ${T_SOURCES})
    target_link_libraries(${_target} PRIVATE ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${_target} ${_class})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE halcyra_testmain ${_common} halcyra_resources ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    halcyra_reuse_pch(${T_NAME} ${_pch})
    halcyra_test_debuginfo(${T_NAME})
    halcyra_warnings(${T_NAME})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  foreach(_cost ${HALCYRA_TEST_COSTS})
    if(_cost MATCHES "^${T_NAME}=([0-9]+)$")
      set_tests_properties(${T_NAME} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HALCYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Adds one Google Benchmark executable (built, not run by CI).
function(halcyra_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  set_property(GLOBAL APPEND PROPERTY HALCYRA_BENCHMARKS ${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark halcyra_qt_lib halcyra_resources ${B_LIBS})
  # No benchmark defines a Qt object: no moc run and no moc collection file.
  set_target_properties(${B_NAME} PROPERTIES AUTOMOC OFF)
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
#   halcyra_add_fuzz(NAME name SOURCES f.cpp LIBS ... CORPUS folder [QT_JSON] [LAYER gui])
# With the ordinary compiler it becomes a CTest (label "fuzz") that replays the
# seed corpus; with HALCYRA_BUILD_FUZZ (clang) it links libFuzzer with ASan and
# UBSan, for scripts/fuzz.sh. QT_JSON marks a target whose inputs reach Qt's
# JSON parser: it links the leak suppression for that parser
# (tests/support/fuzz/qtjsonleak.cpp). LAYER gui builds a target that links
# the windows' layer with that layer's Qt set and precompiled header; a target
# that needs a QApplication makes it in LLVMFuzzerInitialize, which libFuzzer
# and the replaying main call first.
function(halcyra_add_fuzz)
  cmake_parse_arguments(F "QT_JSON" "NAME;CORPUS;LAYER" "SOURCES;LIBS" ${ARGN})
  if(F_LAYER STREQUAL "gui")
    set(_qt halcyra_qt_gui)
    set(_pch halcyra_pch_gui)
  else()
    set(_qt halcyra_qt_lib)
    set(_pch halcyra_pch_lib)
  endif()
  if(HALCYRA_BUILD_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${_qt} ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    # Replaying the seeds is test code: it is compiled as the tests are (their
    # precompiled header and -O1, see halcyra_test_code_level), for about a
    # third less CPU time than the libraries' -O2.
    halcyra_test_layer("${F_LAYER}" _replay_common _replay_pch)
    # The replaying main is the same for every target: built once.
    if(NOT TARGET halcyra_fuzzreplay)
      add_library(halcyra_fuzzreplay STATIC ${PROJECT_SOURCE_DIR}/tests/support/fuzz/replay_main.cpp)
      set_target_properties(halcyra_fuzzreplay PROPERTIES AUTOMOC OFF)
      target_link_libraries(halcyra_fuzzreplay PUBLIC halcyra_test_common)
      halcyra_reuse_pch(halcyra_fuzzreplay halcyra_test_pch)
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE halcyra_fuzzreplay ${_replay_common} ${F_LIBS})
    halcyra_reuse_pch(${F_NAME} ${_replay_pch})
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 120 LABELS fuzz
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(F_QT_JSON)
    # An object library: it takes the place of a Qt function the target's
    # code calls from archives linked after it, so an archive could be passed over.
    if(NOT TARGET halcyra_fuzz_qtjson)
      add_library(halcyra_fuzz_qtjson OBJECT ${PROJECT_SOURCE_DIR}/tests/support/fuzz/qtjsonleak.cpp)
      set_target_properties(halcyra_fuzz_qtjson PROPERTIES AUTOMOC OFF)
      target_link_libraries(halcyra_fuzz_qtjson PRIVATE Qt5::Core)
    endif()
    target_link_libraries(${F_NAME} PRIVATE halcyra_fuzz_qtjson)
  endif()
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # A fuzz target defines no Qt object: no moc run and no moc collection file.
  set_target_properties(${F_NAME} PROPERTIES AUTOMOC OFF)
  set_property(GLOBAL APPEND PROPERTY HALCYRA_FUZZ_CORPUS "${F_NAME}=${F_CORPUS}")
endfunction()
