# The program's version, read from the one place the program sets it, so the project, the package and the
# metadata carry the version the program shows. Sets OSVANTI_PV_VERSION (2.0.4) and
# OSVANTI_PV_RELEASE_DATE (YYYY-MM-DD).
set(_version_header "${CMAKE_CURRENT_LIST_DIR}/../src/core/ProgramVersion.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_version_header}")
file(READ "${_version_header}" _version_text)

foreach(_part Major Minor Revision)
  if(NOT _version_text MATCHES "ProgramVersion${_part} = ([0-9]+);")
    message(FATAL_ERROR "ProgramVersion${_part} not found in ${_version_header}")
  endif()
  set(_version_${_part} "${CMAKE_MATCH_1}")
endforeach()
set(OSVANTI_PV_VERSION "${_version_Major}.${_version_Minor}.${_version_Revision}")

if(NOT _version_text MATCHES "ProgramReleaseDate\\[\\] = \"([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\";")
  message(FATAL_ERROR "ProgramReleaseDate not found in ${_version_header}")
endif()
set(OSVANTI_PV_RELEASE_DATE "${CMAKE_MATCH_1}")
