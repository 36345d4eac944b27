# ravelin_check_service_origin(<setting>): stops the configure with an error naming the
# setting and the rule its value breaks, unless the value is an origin the launcher can
# probe: "https://host[:port]" with nothing after it, or "http://host[:port]" for a
# loopback host (127.0.0.0/8, localhost, [::1]), which development and test builds use.
# The launcher writes the value into its page and appends "/today"; an empty one would
# make it probe itself.
#
# A build for users (CMAKE_BUILD_TYPE Release or MinSizeRel) must also name the service's
# own origins: the placeholders that a configure starts from reach no service, and a
# program built with them would only ever show its offline view.
include_guard(GLOBAL)

set(RAVELIN_PLACEHOLDER_PRIMARY_ORIGIN "https://primary.ravelin.example")
set(RAVELIN_PLACEHOLDER_FALLBACK_ORIGIN "https://fallback.ravelin.example")

function(_ravelin_is_loopback host out)
  set(${out} OFF PARENT_SCOPE)
  if(host STREQUAL "localhost" OR host STREQUAL "[::1]")
    set(${out} ON PARENT_SCOPE)
  elseif(host MATCHES "^127\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    if(CMAKE_MATCH_1 LESS 256 AND CMAKE_MATCH_2 LESS 256 AND CMAKE_MATCH_3 LESS 256)
      set(${out} ON PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(ravelin_check_service_origin setting)
  set(value "${${setting}}")
  set(loopback "127.0.0.0/8, localhost or [::1]")
  set(problem "")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  if(value STREQUAL "")
    set(problem "it is empty; it must be https://host[:port]")
  elseif(build_type MATCHES "^(RELEASE|MINSIZEREL)$" AND
         (value STREQUAL "${RAVELIN_PLACEHOLDER_PRIMARY_ORIGIN}" OR
          value STREQUAL "${RAVELIN_PLACEHOLDER_FALLBACK_ORIGIN}"))
    set(problem "that is a placeholder, and a ${CMAKE_BUILD_TYPE} build is for users: set the service's own origin, -D${setting}=https://host[:port]")
  elseif(value MATCHES "[ \t\r\n\"'`]")
    set(problem "it must not contain whitespace or quotes")
  elseif(NOT value MATCHES "^(https?)://([^/?#]*)$")
    if(value MATCHES "^https?://")
      set(problem "it must be scheme://host[:port] with no path, query or fragment (not even a final \"/\")")
    else()
      set(problem "it must start with https:// (http:// only for a loopback host: ${loopback})")
    endif()
  else()
    set(scheme "${CMAKE_MATCH_1}")
    set(authority "${CMAKE_MATCH_2}")
    if(NOT authority MATCHES "^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:([0-9]+))?$")
      set(problem "its host[:port] \"${authority}\" is not a host name or address with an optional port")
    else()
      string(TOLOWER "${CMAKE_MATCH_1}" host)
      set(port "${CMAKE_MATCH_3}")
      if(NOT port STREQUAL "" AND (port LESS 1 OR port GREATER 65535))
        set(problem "its port ${port} is not between 1 and 65535")
      elseif(scheme STREQUAL "http")
        _ravelin_is_loopback("${host}" loopback_host)
        if(NOT loopback_host)
          set(problem "plain http:// is only for a loopback host (${loopback}); a service origin must be https://")
        endif()
      endif()
    endif()
  endif()
  if(NOT problem STREQUAL "")
    message(FATAL_ERROR "${setting} is \"${value}\": ${problem}.")
  endif()
endfunction()
