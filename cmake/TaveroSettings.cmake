# Build settings of the application. The service's address is fixed at build time:
# the app reads no configuration file, option or environment variable.

set(TAVERO_BASE_URL "https://api.tavero.in" CACHE STRING
    "HTTPS origin of the Tavero service (scheme and host, optional port, no path)")
set(TAVERO_EXTRA_CA_FILE "" CACHE FILEPATH
    "Optional PEM certificate of one extra CA to trust (development builds against a local service)")

# An origin is https://host[:port] and nothing more: no path, query, fragment, user info or trailing slash.
set(_tavero_host "([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*")
set(_tavero_ipv6 "\\[[0-9A-Fa-f:.]+\\]")
if(NOT TAVERO_BASE_URL MATCHES "^https://(${_tavero_host}|${_tavero_ipv6})(:[0-9]+)?$")
  message(FATAL_ERROR "TAVERO_BASE_URL must be an HTTPS origin such as https://api.example.com or "
                      "https://127.0.0.1:8443 (no path, no trailing slash); got '${TAVERO_BASE_URL}'")
endif()
string(REGEX MATCH ":([0-9]+)$" _tavero_port_part "${TAVERO_BASE_URL}")
if(_tavero_port_part)
  set(_tavero_port "${CMAKE_MATCH_1}")
  if(_tavero_port LESS 1 OR _tavero_port GREATER 65535)
    message(FATAL_ERROR "TAVERO_BASE_URL has a port outside 1..65535: '${TAVERO_BASE_URL}'")
  endif()
endif()

if(TAVERO_EXTRA_CA_FILE)
  if(NOT EXISTS "${TAVERO_EXTRA_CA_FILE}")
    message(FATAL_ERROR "TAVERO_EXTRA_CA_FILE names a file that does not exist: '${TAVERO_EXTRA_CA_FILE}'")
  endif()
  file(READ "${TAVERO_EXTRA_CA_FILE}" TAVERO_EXTRA_CA_PEM)
  if(NOT TAVERO_EXTRA_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "TAVERO_EXTRA_CA_FILE is not a PEM certificate: '${TAVERO_EXTRA_CA_FILE}'")
  endif()
  # Re-run configuration when the certificate file changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TAVERO_EXTRA_CA_FILE}")
else()
  set(TAVERO_EXTRA_CA_PEM "")
endif()
message(STATUS "Tavero service: ${TAVERO_BASE_URL}")
