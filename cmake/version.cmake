# The release's version and the commit the build was configured from:
# clapper and snapshot print both for --version, and a trace names them.
# A version tag sets the version (the workflow passes -DOPENER_VERSION); the
# app around opener carries the same one.
set(OPENER_VERSION "1.0.0" CACHE STRING
  "Version of the release: the app's CFBundleShortVersionString and what clapper and snapshot --version print")

# The commit alone, never a tag's name (the version says that), marked -dirty
# when the tree differed from it at configure time; without git, or outside
# a checkout (a source archive), "unknown".
set(build_commit unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --abbrev=12 --exclude=*
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE described
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(described EQUAL 0 AND commit MATCHES "^[0-9a-f]+(-dirty)?$")
    set(build_commit ${commit})
    # A commit, a checkout or a reset moves HEAD or its branch: configure
    # again then, so that the programs never name a commit they were not
    # built from.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --symbolic-full-name HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(name HEAD ${branch} packed-refs)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
      if(path AND EXISTS "${path}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
      endif()
    endforeach()
  endif()
endif()

# The text after the program's name, the commit as the version's build
# metadata: "1.0.0+0123456789ab". One word, as a trace's about has it.
set(CLAPPER_VERSION "${OPENER_VERSION}+${build_commit}")
message(STATUS "Version: ${CLAPPER_VERSION}")
