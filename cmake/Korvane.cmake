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

# korvane_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# A GoogleTest program whose cases each become a ctest test. Widget tests run on the
# offscreen platform. Label threaded tests "threaded" so CI runs them under ThreadSanitizer.
function(korvane_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KORVANE_APP_DIR="${KORVANE_APP_DIR}"
    KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KORVANE_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata")
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${KORVANE_APP_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()

# korvane_add_benchmark(NAME SOURCES src... [LIBS lib...])
function(korvane_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main Threads::Threads)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${KORVANE_APP_DIR}")
endfunction()

# korvane_add_fuzzer(NAME SOURCES src... [LIBS lib...])
# A libFuzzer target (LLVMFuzzerTestOneInput), built only when KORVANE_BUILD_FUZZERS is on
# with clang. All fuzzers hang off the target "fuzzers"; .ci/run runs each for a while.
function(korvane_add_fuzzer name)
  if(NOT KORVANE_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
                                           BUILD_RPATH "${KORVANE_APP_DIR}")
  add_dependencies(fuzzers ${name})
endfunction()

# korvane_embed_resources(TARGET FILE FUNCTION)
# Compiles FILE (a module's built-in resources) into TARGET as std::string_view FUNCTION().
function(korvane_embed_resources target file function)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DFUNCTION=${function}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
