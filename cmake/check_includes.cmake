# Code above the boundary includes nothing of platform/ but the boundary
# header (and platform/decimal.h, platform/scenario_bound.h and
# platform/record.h, plain C++
# that names no system): run as
# cmake -DROOT=<project> -P check_includes.cmake.
#
# Checked: every folder of the project with a CMakeLists.txt of its own,
# except platform/ (the boundary and its two backends). Test equipment may
# use the simulated desktop's test interface and is exempt: files named
# *_test.cpp (property tests included), test_*.h and testing.*, and the
# folders bench/, fuzz/ and testing/.
cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<project> -P check_includes.cmake")
endif()

set(allowed "platform/platform.h" "platform/decimal.h" "platform/scenario_bound.h" "platform/record.h")
set(exemptFolders platform bench fuzz testing)

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
set(violations "")
set(checked 0)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${ROOT}/${folder} OR NOT EXISTS ${ROOT}/${folder}/CMakeLists.txt)
    continue()
  endif()
  if(folder IN_LIST exemptFolders)
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT}
    ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc
    ${ROOT}/${folder}/*.mm ${ROOT}/${folder}/*.m)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME)
    if(name MATCHES "_test\\.cpp$" OR name MATCHES "^test_.*\\.h$" OR name MATCHES "^testing\\.")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*(include|import)[ \t]*[<\"]([.][.]/)*platform/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^<\"]*[<\"](([.][.]/)*platform/[^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(NOT header IN_LIST allowed)
        string(APPEND violations "\n  ${source}: ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "code above the boundary includes more of platform/ than platform/platform.h:${violations}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source file found under ${ROOT}")
endif()
message(STATUS "${checked} files above the boundary include only the boundary of platform/")
