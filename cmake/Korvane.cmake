# Helpers shared by every folder of the tree.
include(GoogleTest)

# Adds every immediate subfolder of DIR (relative to the current source folder) that has a
# CMakeLists.txt, so that a new module only needs its own folder.
function(korvane_add_subdirectories dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT dir STREQUAL ".")
    set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endif()
  if(EXISTS ${base}/CMakeLists.txt AND NOT dir STREQUAL ".")
    add_subdirectory(${base})
    return()
  endif()
  file(GLOB children RELATIVE ${base} CONFIGURE_DEPENDS ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${base}/${child} AND EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${base}/${child})
    endif()
  endforeach()
endfunction()

# Places a target's output in the program folder (or SUBDIR of it) and lets it find the
# program folder's shared objects through $ORIGIN.
function(korvane_place_in_app_dir target)
  cmake_parse_arguments(ARG "" "SUBDIR" "" ${ARGN})
  set(dir ${KORVANE_APP_DIR})
  set(rpath "$ORIGIN")
  if(ARG_SUBDIR)
    set(dir ${KORVANE_APP_DIR}/${ARG_SUBDIR})
    set(rpath "$ORIGIN:$ORIGIN/..")
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    PREFIX ""
    BUILD_RPATH "${rpath}"
    INSTALL_RPATH "${rpath}")
endfunction()

# A test program's own sources are optimised for debugging: they compile in two thirds of the
# time, and the code under test keeps the build's optimisation in its libraries.
set(KORVANE_TEST_OPTIMIZATION -Og)

# Precompiled headers. Most of a source's compile time goes into the headers of Qt, the standard
# library and GoogleTest; clang reads a precompiled header lazily, so one large set serves every
# source, while GCC loads one whole and saves little, so only clang builds (scripts/build.sh
# compiles with clang) use them. A precompiled header serves only sources compiled with the same options: one serves
# the libraries (position-independent, symbols hidden), one the kit's shared library (symbols
# visible), one the test programs (position-independent executables).
set(korvane_precompile_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(korvane_precompile_default ON)
endif()
option(KORVANE_PRECOMPILE_HEADERS "Compile with precompiled headers" ${korvane_precompile_default})
set(KORVANE_PRECOMPILED_HEADERS
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <map> <memory> <mutex> <optional> <string> <string_view> <thread>
  <vector>
  <QApplication> <QComboBox> <QFileDialog> <QHeaderView> <QLabel> <QLineEdit> <QMainWindow>
  <QMessageBox> <QPointer> <QPushButton> <QTimer> <QToolButton> <QTreeView> <QWidget>)
if(KORVANE_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Without its timestamps, a precompiled header that ccache restores matches the headers of a
  # fresh checkout.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# Makes the target that compiles the precompiled header of TYPE (library, kit or test), which
# korvane_precompile_headers gives the targets of that type.
function(korvane_add_precompiled_header type)
  set(target korvane_${type}_precompiled_header)
  set(source ${CMAKE_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own source; it compiles nothing.\n")
  set(headers ${KORVANE_PRECOMPILED_HEADERS})
  if(type STREQUAL "test")
    # QtTest's headers only: its target defines the folder of each test program differently.
    add_executable(${target} EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${target} PRIVATE GTest::gmock GTest::gtest_main Qt6::Widgets)
    target_compile_options(${target} PRIVATE ${KORVANE_TEST_OPTIMIZATION})
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h> <QTest>)
  else()
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
  if(type STREQUAL "kit")
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default)
  endif()
  # Qt's headers reach sources that link no Qt library: they must not ask for Qt's version tag.
  target_compile_definitions(${target} PRIVATE QT_NO_VERSION_TAGGING)
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

if(KORVANE_PRECOMPILE_HEADERS)
  foreach(type library kit test)
    korvane_add_precompiled_header(${type})
  endforeach()
endif()

# korvane_precompile_headers(TARGET TYPE)
# Compiles TARGET with the precompiled header of TYPE (library, kit or test), when they are on.
function(korvane_precompile_headers target type)
  if(NOT KORVANE_PRECOMPILE_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM korvane_${type}_precompiled_header)
  if(type STREQUAL "test")
    # Qt's targets compile position-independent code; a test program that links none of them
    # does the same, to match the header.
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
endfunction()

# korvane_precompile_library_headers(DIR)
# Gives every library with C++ sources in DIR and its subfolders the precompiled header of the
# libraries (of the kit, for the one whose symbols are visible), so that a new module needs no line
# of its own for it.
function(korvane_precompile_library_headers dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE)_LIBRARY$" OR NOT sources)
      continue()
    endif()
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility STREQUAL "default")
      korvane_precompile_headers(${target} kit)
    else()
      korvane_precompile_headers(${target} library)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    korvane_precompile_library_headers(${subdirectory})
  endforeach()
endfunction()

# korvane_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...] [RESOURCE_LOCK name]
#                   [LAUNCHER script])
# A GoogleTest program whose cases each become a ctest test. Widget tests run on the
# offscreen platform. Label threaded tests "threaded" so CI runs them under ThreadSanitizer:
# the target "threaded_tests" builds their programs alone. Cases that share a resource (files
# in the program's own folder) name it in RESOURCE_LOCK, and ctest runs them one at a time.
# A LAUNCHER script runs every process of the program that ctest starts (each test, the whole
# program, and the listing of its tests), with the program and its arguments as its own.
function(korvane_add_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK;LAUNCHER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_LAUNCHER)
    # gtest_discover_tests and add_test put a target's emulator in front of it.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_LAUNCHER})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  cmake_path(SET testdata NORMALIZE "${CMAKE_SOURCE_DIR}/../shared/testdata")
  target_compile_definitions(${name} PRIVATE
    KORVANE_APP_DIR="${KORVANE_APP_DIR}"
    KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KORVANE_TESTDATA_DIR="${testdata}")
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${KORVANE_APP_DIR}")
  target_compile_options(${name} PRIVATE ${KORVANE_TEST_OPTIMIZATION})
  korvane_precompile_headers(${name} test)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if("threaded" IN_LIST ARG_LABELS)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
  # The whole program in one process, so that a test leaving state behind fails the next one,
  # and in temporary and settings folders of its own, which it must leave empty.
  # Only `ctest -C Whole -L whole` runs it (CI does); the plain ctest runs each test on its own.
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/leaves-nothing.sh ${ARG_LAUNCHER} $<TARGET_FILE:${name}>
    CONFIGURATIONS Whole)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1200 LABELS whole)
endfunction()

# korvane_add_benchmark(NAME SOURCES src... [LIBS lib...])
function(korvane_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main Threads::Threads)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${KORVANE_APP_DIR}")
endfunction()

# korvane_add_fuzzer(NAME SOURCES src... [LIBS lib...] [SEEDS file...] [DICTIONARY file]
#                    [OPTIONS option...])
# A libFuzzer target (LLVMFuzzerTestOneInput), built only when KORVANE_BUILD_FUZZERS is on
# with clang. All fuzzers hang off the target "fuzzers"; .ci/run runs each for a while from
# its seed inputs, copied into fuzz/NAME.seeds/, with its dictionary, copied to fuzz/NAME.dict,
# and with its libFuzzer options, written one a line to fuzz/NAME.options. Every fuzzer fails
# on an input that takes more than 10 s: no input of the sizes fuzzed takes that long unless the
# code takes time with the square of the input, or worse.
function(korvane_add_fuzzer name)
  if(NOT KORVANE_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DICTIONARY" "SOURCES;LIBS;SEEDS;OPTIONS" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/fuzz)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir}
                                           BUILD_RPATH "${KORVANE_APP_DIR}")
  add_dependencies(fuzzers ${name})

  file(REMOVE_RECURSE ${dir}/${name}.seeds ${dir}/${name}.dict ${dir}/${name}.options)
  foreach(seed IN LISTS ARG_SEEDS)
    get_filename_component(seed_name ${seed} NAME)
    configure_file(${seed} ${dir}/${name}.seeds/${seed_name} COPYONLY)
  endforeach()
  if(ARG_DICTIONARY)
    configure_file(${ARG_DICTIONARY} ${dir}/${name}.dict COPYONLY)
  endif()
  set(options -timeout=10 ${ARG_OPTIONS})
  list(JOIN options "\n" options)
  file(WRITE ${dir}/${name}.options "${options}\n")
endfunction()

# korvane_use_unpaced_virtual_bus(TARGET)
# Gives TARGET a folder of its own with libferrolink.so and a ferrolink.ini that turns the
# virtual bus's pacing off, and makes it load the library from there: for tests and
# benchmarks that transmit through the VCI_ functions without waiting for the bit rate.
function(korvane_use_unpaced_virtual_bus target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_bus)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/ferrolink.ini "[Virtual]\nPacing=0\n")
  target_link_libraries(${target} PRIVATE ferrolink)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ferrolink> ${dir}/)
  set_target_properties(${target} PROPERTIES BUILD_RPATH ${dir})
endfunction()

# korvane_module_resources(TARGET MODULE FILE FUNCTION)
# Compiles FILE (the built-in resources of MODULE, as render-dialog --module names it) into
# TARGET as std::string_view FUNCTION(), lists the module for render-dialog, and gives TARGET the
# header "MODULEIds.h" with a constant for every resource element that has a name attribute.
function(korvane_module_resources target module file function)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DFUNCTION=${function}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    VERBATIM)
  set(ids_dir ${CMAKE_CURRENT_BINARY_DIR}/ids)
  set(ids ${ids_dir}/${module}Ids.h)
  add_custom_command(OUTPUT ${ids}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${ids} -P ${CMAKE_SOURCE_DIR}/cmake/ResourceIds.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/ResourceIds.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${ids})
  target_include_directories(${target} PUBLIC ${ids_dir})
  add_library(${module}_resource_text OBJECT ${out})
  target_link_libraries(${target} PRIVATE ${module}_resource_text)
  set_property(GLOBAL APPEND PROPERTY KORVANE_RESOURCE_MODULES "${module}|${function}")
endfunction()
