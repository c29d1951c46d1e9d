# Shared build settings and the helpers every folder uses.

set(ORVIK_WARNINGS -Wall -Wextra)
# GCC 12 warns of overlapping copies inside std::string's own inline code when a short literal is
# joined to a string (its bug 105329, mended in 13): every such report is false, and
# dozens of them hid the warnings that mean something.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ORVIK_WARNINGS -Wno-restrict)
endif()

# lld links the large sanitizer test programs four times faster than the default linker.
find_program(ORVIK_LLD ld.lld)
if(ORVIK_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A program loads only the shared libraries it calls: a library one of its static libraries names
# for code the program never links costs start-up time in every process. Debian's GCC driver passes
# it already except under the sanitizers; clang does not. The checked builds keep the default.
if(NOT (ORVIK_SANITIZE OR ORVIK_TSAN OR ORVIK_FUZZ))
  add_link_options("LINKER:--as-needed")
endif()

# Sanitizer reports need function names and line tables only; full debug information made the
# checked builds take half again as long to compile and link, for nothing CI reads.
if(ORVIK_SANITIZE OR ORVIK_TSAN OR ORVIK_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
  else()
    add_compile_options(-g1)
  endif()
endif()

if(ORVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVIK_FUZZ_TARGETS AND NOT (ORVIK_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
  message(FATAL_ERROR "ORVIK_FUZZ_TARGETS needs ORVIK_SANITIZE and clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
if(ORVIK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ORVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVIK_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Undefined behaviour stops the run by itself, whatever UBSAN_OPTIONS says.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(ORVIK_FUZZING=1)
endif()

# Precompiled headers: parsing the standard library's, Qt's and GoogleTest's headers again in every
# file was about a third of CI's compile time. The checked build and ./run.sh's build use them; the
# other builds keep plain includes, so a file that forgets an include still fails to build there.
option(ORVIK_PCH "Precompile the standard, Qt and GoogleTest headers most files read" OFF)
set(ORVIK_PCH_STD <algorithm> <cstdint> <filesystem> <functional> <map> <memory> <optional> <string>
    <string_view> <vector>)
set(ORVIK_PCH_QT <QObject> <QString> <QStringList> <QTimer>)
set(ORVIK_PCH_WIDGETS <QImage> <QPainter> <QWidget> <QApplication>)
if(ORVIK_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without it the compiler cache cannot reuse a build that read a precompiled header.
  add_compile_options(-Xclang -fno-pch-timestamp)
endif()

# orvik_pch(TARGET [QT] [WIDGETS] [TEST]): the precompiled headers of a target, when ORVIK_PCH is on.
function(orvik_pch target)
  cmake_parse_arguments(ARG "QT;WIDGETS;TEST" "" "" ${ARGN})
  if(NOT ORVIK_PCH)
    return()
  endif()
  set(headers ${ORVIK_PCH_STD})
  if(ARG_QT)
    list(APPEND headers ${ORVIK_PCH_QT})
  endif()
  if(ARG_WIDGETS)
    list(APPEND headers ${ORVIK_PCH_WIDGETS})
  endif()
  if(ARG_TEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # GCC 12 does not keep "#pragma GCC diagnostic" state in a precompiled header. libstdc++ 12
  # wraps std::char_traits in such pragmas because the optimiser warns falsely about std::string's
  # own inline copies (GCC bugs 103332, 103534); read from the precompiled header, that code loses
  # them, and lines of ours such as "(" + text or s = "0" reported copies of 2^63 bytes. These are
  # the warnings those pragmas turn off, for the targets that read the header precompiled; the
  # builds without precompiled headers keep them for our own code. Seen with GCC 12 only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-stringop-overread
                                             -Wno-array-bounds)
  endif()
endfunction()

# Dependencies must exist: a misspelt or missing library is an error at configure time, not a
# dependency silently dropped (link options and generator expressions pass unchecked).
function(orvik_checked_deps out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(NOT (TARGET ${dep} OR dep MATCHES "^-" OR dep MATCHES "^\\$<"))
      message(FATAL_ERROR "dependency ${dep} is not a target")
    endif()
    list(APPEND result ${dep})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orvik_library(NAME DIR <folder> [EXCLUDE <regex>] [DEPS ...] [PRIVATE_DEPS ...] [QT])
# A static library from every .cpp below <folder> (recursively) that does not match EXCLUDE.
# DEPS are part of the library's interface (its headers include theirs); PRIVATE_DEPS only its
# sources use, so users neither see their headers nor compile against them.
# New files need no edit here: rerun cmake (CONFIGURE_DEPENDS does it on the next build).
function(orvik_library name)
  cmake_parse_arguments(ARG "QT" "DIR;EXCLUDE" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${ORVIK_WARNINGS})
  orvik_checked_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PUBLIC ${deps})
  orvik_checked_deps(private_deps ${ARG_PRIVATE_DEPS})
  target_link_libraries(${name} PRIVATE ${private_deps})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    if("Qt6::Widgets" IN_LIST ARG_DEPS OR "ui" IN_LIST ARG_DEPS)
      orvik_pch(${name} QT WIDGETS)
    else()
      orvik_pch(${name} QT)
    endif()
  else()
    orvik_pch(${name})
  endif()
endfunction()

# orvik_test(NAME DIR <folder under tests/> [EXCLUDE <regex>] [QT] [SHARDS n] [COST s] [ENV k=v...] DEPS ...)
# One GoogleTest program per library, from every .cpp below tests/<folder>.
# QT gives the program a main that creates a QApplication (offscreen in CI).
function(orvik_test name)
  cmake_parse_arguments(ARG "QT" "DIR;EXCLUDE;SHARDS;COST" "DEPS;ENV" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.h)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${ORVIK_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  orvik_checked_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE ${deps} test_support GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE test_main_qt)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    orvik_pch(${name} QT WIDGETS TEST)
  else()
    target_link_libraries(${name} PRIVATE test_main_plain)
    orvik_pch(${name} TEST)
  endif()
  orvik_register_test(${name} SHARDS ${ARG_SHARDS} COST ${ARG_COST} ENV QT_QPA_PLATFORM=offscreen ${ARG_ENV})
endfunction()

# orvik_register_test(NAME [TARGET <program>] [SHARDS n] [TIMEOUT s] [COST s] [ENV k=v...] [WRAPPER cmd...])
# One ctest entry per program: a process per test case cost CI more than the tests themselves.
# The long programs run as n entries (NAME_1ofN...), each a slice of the cases by GoogleTest's
# sharding, so that ctest -j keeps every core busy instead of waiting on one program at the end.
# COST is about the seconds one entry takes in CI: a fresh build has no timings of an earlier run,
# and ctest starts the costly entries first only when told, instead of leaving the longest one for
# last on a single core. GTEST_FILTER picks cases inside a program.
function(orvik_register_test name)
  cmake_parse_arguments(ARG "" "TARGET;SHARDS;TIMEOUT;COST" "ENV;WRAPPER" ${ARGN})
  if(NOT ARG_TARGET)
    set(ARG_TARGET ${name})
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 2400)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${ARG_TARGET}> --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}" TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(entry ${name}_${number}of${ARG_SHARDS})
    add_test(NAME ${entry} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${ARG_TARGET}> --gtest_brief=1)
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST}
      ENVIRONMENT "${ARG_ENV};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
