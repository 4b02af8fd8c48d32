# Reads the includes of the program's own code and fails on one that points up or sideways
# between folders. The folders are layers, from the ground up; a file includes its own folder
# and the folders below it, never one above or beside it:
#   host/                         the operating system's services
#   number/                       the single-precision number model
#   frame/                        what every phase shares: error numbers, call points, the
#                                 fatal stop's declaration, the tables and the work values
#   input/  geometry/  output/    the three phases, none of which includes another
#   driver/                       the driver, start-up, the two ends of the run
#   app/                          the two programs' main
# Arguments: -DROOT=<tree to read> (the source tree, or a fixture with the same folders).
cmake_minimum_required(VERSION 3.25)
set(layer_host 0)
set(layer_number 1)
set(layer_frame 2)
set(layer_input 3)
set(layer_geometry 3)
set(layer_output 3)
set(layer_driver 4)
set(layer_app 5)
set(folders host number frame input geometry output driver app)

set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]*" target "${included}")
      file(RELATIVE_PATH where "${ROOT}" "${source}")
      if(target STREQUAL folder)
        continue()
      endif()
      if(NOT DEFINED layer_${target} OR NOT target IN_LIST folders)
        list(APPEND faults "${where}: ${included} is not in a folder of the program")
      elseif(NOT layer_${target} LESS layer_${folder})
        list(APPEND faults "${where}: ${included} is not below ${folder}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} includes do not point down")
endif()
