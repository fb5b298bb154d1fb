# The version of every build: VERSION's number plus the count of commits of the history
# built from (1.4 → 1.4.312), so each new commit's package sorts after the last one's and apt
# sees an upgrade. Outside a git checkout (a source tarball) the count is 0. The configuration
# is made again after every commit, so the number never goes stale.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../VERSION QUORVANA_BASE_VERSION LIMIT_COUNT 1)
if(NOT QUORVANA_BASE_VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "VERSION must hold MAJOR.MINOR, not '${QUORVANA_BASE_VERSION}'")
endif()
set(_source ${CMAKE_CURRENT_LIST_DIR}/..)
execute_process(COMMAND git rev-list --count HEAD WORKING_DIRECTORY ${_source}
                OUTPUT_VARIABLE QUORVANA_COMMIT_COUNT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _failed)
if(_failed OR NOT QUORVANA_COMMIT_COUNT MATCHES "^[0-9]+$")
  set(QUORVANA_COMMIT_COUNT 0)
endif()
execute_process(COMMAND git rev-parse --is-shallow-repository WORKING_DIRECTORY ${_source}
                OUTPUT_VARIABLE _shallow OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_shallow STREQUAL "true")
  message(WARNING "A shallow clone counts only the commits it holds: its version ${QUORVANA_BASE_VERSION}.${QUORVANA_COMMIT_COUNT} "
                  "may sort before earlier builds. Build packages from a full clone (git fetch --unshallow).")
endif()
set(QUORVANA_VERSION ${QUORVANA_BASE_VERSION}.${QUORVANA_COMMIT_COUNT})

execute_process(COMMAND git rev-parse --short=10 HEAD WORKING_DIRECTORY ${_source}
                OUTPUT_VARIABLE QUORVANA_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT QUORVANA_COMMIT)
  set(QUORVANA_COMMIT "unknown commit")
endif()
# The commit's own date: the package's changelog entry, the same for every build of it.
execute_process(COMMAND git log -1 --format=%aD WORKING_DIRECTORY ${_source}
                OUTPUT_VARIABLE QUORVANA_COMMIT_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${_source}
                OUTPUT_VARIABLE QUORVANA_COMMIT_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT QUORVANA_COMMIT_DATE)
  string(TIMESTAMP QUORVANA_COMMIT_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP QUORVANA_COMMIT_EPOCH "%s" UTC)
endif()

# HEAD's log grows with every commit, checkout and reset: configure again when it changes.
execute_process(COMMAND git rev-parse --path-format=absolute --git-path logs/HEAD WORKING_DIRECTORY ${_source}
                OUTPUT_VARIABLE _head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_head_log AND EXISTS ${_head_log})
  set_property(DIRECTORY ${_source} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_head_log})
endif()
set_property(DIRECTORY ${_source} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_source}/VERSION)
