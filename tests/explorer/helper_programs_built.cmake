# Building Orvik builds every program it starts: each name in the table of
# explorer/base/helper_programs.cpp must be an input of bin/orvik in the Ninja build, or `./run.sh`,
# which builds the orvik target alone, leaves a menu entry without its program.
#   cmake -DSOURCE_DIR=<source> -DBUILD_DIR=<build> -DNINJA=<ninja> -P helper_programs_built.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${SOURCE_DIR}/explorer/base/helper_programs.cpp" rows REGEX "THelperProgram::[A-Za-z]+, \"[^\"]+\"")
if(NOT rows)
  message(FATAL_ERROR "no program names found in explorer/base/helper_programs.cpp")
endif()
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t inputs bin/orvik
  OUTPUT_VARIABLE inputs ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja cannot list the inputs of bin/orvik: ${error}")
endif()
string(REPLACE "\n" ";" inputs "${inputs}")
set(names)
set(missing)
foreach(row IN LISTS rows)
  string(REGEX MATCH "\"([^\"]+)\"" quoted "${row}")
  list(APPEND names "${CMAKE_MATCH_1}")
  if(NOT "bin/${CMAKE_MATCH_1}" IN_LIST inputs)
    list(APPEND missing "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "Orvik starts ${missing}, but building the orvik target does not build it "
                      "(add_dependencies(orvik ...) in explorer/CMakeLists.txt)")
endif()
list(JOIN names ", " names)
message(STATUS "building orvik builds ${names}")
