# Debian's build flags (dpkg-buildflags) with every hardening feature: fortified functions,
# stack protector, PIE, full RELRO and immediate binding, control-flow protection. On by
# default for Release builds (the package); the flags come before any target is made.
find_program(TAVERO_DPKG_BUILDFLAGS dpkg-buildflags)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND TAVERO_DPKG_BUILDFLAGS)
  set(_tavero_debian_flags_default ON)
else()
  set(_tavero_debian_flags_default OFF)
endif()
option(TAVERO_DEBIAN_BUILD_FLAGS "Build with dpkg-buildflags (hardening=+all)" ${_tavero_debian_flags_default})

if(TAVERO_DEBIAN_BUILD_FLAGS)
  if(NOT TAVERO_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "TAVERO_DEBIAN_BUILD_FLAGS needs dpkg-buildflags (Debian package dpkg-dev)")
  endif()
  foreach(_tavero_kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${TAVERO_DPKG_BUILDFLAGS} --get ${_tavero_kind}
                    OUTPUT_VARIABLE _tavero_flags_${_tavero_kind} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # The build type's own -O and -g stay; Debian's come first so the build type's win.
  string(APPEND CMAKE_CXX_FLAGS " ${_tavero_flags_CPPFLAGS} ${_tavero_flags_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_tavero_flags_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_tavero_flags_LDFLAGS}")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${_tavero_flags_LDFLAGS}")
  # Reproducible: dpkg-buildflags maps the folder it runs in (the source root) to "."; the
  # build folder, which may sit anywhere (and inside the source root), is mapped to a fixed
  # name after it, so the last map (the one GCC applies first) covers the generated sources.
  string(APPEND CMAKE_CXX_FLAGS " -ffile-prefix-map=${CMAKE_BINARY_DIR}=/build")
  message(STATUS "Debian build flags: ${_tavero_flags_CPPFLAGS} ${_tavero_flags_CXXFLAGS} | ${_tavero_flags_LDFLAGS}")
endif()
