# The product's questions to the system and their bodies: platform/questions.txt.
set(ORVAL_PLATFORM_QUESTIONS "${PROJECT_SOURCE_DIR}/platform/questions.txt")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVAL_PLATFORM_QUESTIONS}")

# orval_platform_answers(AREA SOURCES LIBRARIES): the bodies of the questions
# that src/AREA declares, for this platform: into SOURCES the sources the area
# builds (its macOS sources on Apple, else its bodies in platform/ that no
# library of the platform layer builds), into LIBRARIES the libraries of the
# platform layer that build the others.
function(orval_platform_answers area sources_out libraries_out)
  file(STRINGS "${ORVAL_PLATFORM_QUESTIONS}" rows REGEX "^[^#]")
  set(sources "")
  set(libraries "")
  foreach(row IN LISTS rows)
    string(REGEX MATCHALL "[^ \t]+" fields "${row}")
    list(LENGTH fields count)
    if(count LESS 3 OR count GREATER 4)
      message(FATAL_ERROR "${ORVAL_PLATFORM_QUESTIONS}: not a question: ${row}")
    endif()
    list(GET fields 0 declaration)
    if(NOT declaration MATCHES "^src/${area}/")
      continue()
    endif()
    list(GET fields 1 body)
    list(GET fields 2 macos_source)
    if(APPLE)
      list(APPEND sources "${PROJECT_SOURCE_DIR}/${macos_source}")
    elseif(count EQUAL 4)
      list(GET fields 3 library)
      list(APPEND libraries "${library}")
    else()
      list(APPEND sources "${PROJECT_SOURCE_DIR}/${body}")
    endif()
  endforeach()
  set(${sources_out} "${sources}" PARENT_SCOPE)
  set(${libraries_out} "${libraries}" PARENT_SCOPE)
endfunction()
