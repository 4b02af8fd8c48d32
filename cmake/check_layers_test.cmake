# The include check run on the fixture tree tests/layers, which holds three includes that do
# not point down among several that do: it must fail and name exactly those three.
# Arguments: -DROOT=<source tree>
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DROOT=${ROOT}/tests/layers -P ${ROOT}/cmake/check_layers.cmake
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "the include check passed a tree with upward includes")
endif()
set(expected
  "frame/upward.h: driver/driver.h is not below frame/"
  "input/sideways.cc: geometry/split_pass.h is not below input/"
  "input/sideways.cc: tests/program_fixture.h is not in a folder of the program")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the include check did not report \"${line}\":\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "is not (below|in)" reported "${output}")
list(LENGTH reported count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "the include check reported ${count} faults, not 3:\n${output}")
endif()
