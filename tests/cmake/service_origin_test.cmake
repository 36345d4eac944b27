# cmake -DRAVELIN_CMAKE_DIR=<dir> -P service_origin_test.cmake
# Runs the service-origin check of a configure on each origin of the table, in a process of
# its own (a rejection stops the configure), and checks that it accepts or rejects it and
# that a rejection names the setting and the rule broken.
cmake_minimum_required(VERSION 3.25)

# <origin>|<a part of the rejection's rule>, or <origin>| for an accepted one, optionally
# followed by |<CMAKE_BUILD_TYPE>. ("-D" would trim an origin's final spaces, so each run is
# given its case's index.)
set(cases
  "https://primary.ravelin.example|"
  "https://fallback.ravelin.example||RelWithDebInfo"
  "https://primary.ravelin.example|placeholder|Release"
  "https://fallback.ravelin.example|placeholder|Release"
  "https://fallback.ravelin.example|placeholder|release"
  "https://primary.ravelin.example|placeholder|MinSizeRel"
  "https://ravelin.example.com||Release"
  "http://127.0.0.1:47801||Release"
  "https://ravelin.example.com|"
  "https://ravelin.example.com:8443|"
  "https://RAVELIN-app.example|"
  "https://[2001:db8::1]:443|"
  "http://127.0.0.1:47801|"
  "http://127.255.0.9|"
  "http://localhost:8000|"
  "http://LocalHost|"
  "http://[::1]:8080|"
  "|it is empty"
  "https://ravelin.example.com/|no path, query or fragment"
  "https://ravelin.example.com/today|no path, query or fragment"
  "https://ravelin.example.com?x=1|no path, query or fragment"
  "https://ravelin.example.com#top|no path, query or fragment"
  "https://ravelin.example.com\"|whitespace or quotes"
  "https://ravelin.example.com'|whitespace or quotes"
  " https://ravelin.example.com|whitespace or quotes"
  "https://ravelin.example.com |whitespace or quotes"
  "https://ravelin.\texample.com|whitespace or quotes"
  "https://ravelin.example.com\n|whitespace or quotes"
  "ravelin.example.com|must start with https://"
  "HTTPS://ravelin.example.com|must start with https://"
  "ftp://ravelin.example.com|must start with https://"
  "//ravelin.example.com|must start with https://"
  "https://|is not a host name"
  "https://user@ravelin.example.com|is not a host name"
  "http://127.0.0.1@evil.example|is not a host name"
  "https://ravelin.example.com\\evil|is not a host name"
  "https://ravelin.example.com:|is not a host name"
  "https://ravelin.example.com:0|not between 1 and 65535"
  "https://ravelin.example.com:65536|not between 1 and 65535"
  "http://ravelin.example.com|only for a loopback host"
  "http://128.0.0.1|only for a loopback host"
  "http://127.0.0.256|only for a loopback host"
  "http://127.1|only for a loopback host"
  "http://127.0.0.1.evil.example|only for a loopback host"
  "http://localhost.evil.example|only for a loopback host"
  "http://evil-localhost|only for a loopback host"
  "http://[::2]|only for a loopback host"
)

macro(read_case index)
  list(GET cases ${index} case)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} origin)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 rule)
  set(build_type "")
  string(FIND "${rule}" "|" bar)
  if(NOT bar EQUAL -1)
    math(EXPR after "${bar} + 1")
    string(SUBSTRING "${rule}" ${after} -1 build_type)
    string(SUBSTRING "${rule}" 0 ${bar} rule)
  endif()
endmacro()

if(DEFINED CHECK_CASE)
  include(${RAVELIN_CMAKE_DIR}/service_origin.cmake)
  read_case(${CHECK_CASE})
  set(RAVELIN_PRIMARY_ORIGIN "${origin}")
  set(CMAKE_BUILD_TYPE "${build_type}")
  ravelin_check_service_origin(RAVELIN_PRIMARY_ORIGIN)
  return()
endif()

set(failures "")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  read_case(${index})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCHECK_CASE=${index} -DRAVELIN_CMAKE_DIR=${RAVELIN_CMAKE_DIR}
            -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")  # the error text comes wrapped
  if(rule STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failures "\n  \"${origin}\" (${build_type}) was rejected: ${out}")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "\n  \"${origin}\" (${build_type}) was accepted")
  else()
    string(FIND "${out}" "RAVELIN_PRIMARY_ORIGIN is \"" named)
    string(FIND "${out}" "${rule}" explained)
    if(named EQUAL -1 OR explained EQUAL -1)
      string(APPEND failures "\n  \"${origin}\": no rejection naming the setting and \"${rule}\": ${out}")
    endif()
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "service origin check:${failures}")
endif()
message(STATUS "service origin check: ${count} origins accepted or rejected as expected")
