# Shared build settings: warnings for our own targets, the sanitizer build type,
# and small helpers that every CMakeLists.txt of the tree uses.

# "asan": AddressSanitizer + UndefinedBehaviorSanitizer with line tables (enough for the stack
# traces of a failure, and much quicker to compile than full debug info), used by the test command.
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
    CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_ASAN "${CMAKE_CXX_FLAGS_ASAN}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_ASAN "-fsanitize=address,undefined" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "-fsanitize=address,undefined" CACHE STRING "" FORCE)

set(QUORVANA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wimplicit-fallthrough -Wno-missing-field-initializers)
# GCC 12 reports false -Wrestrict overlaps inside std::string at -O3.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QUORVANA_WARNINGS -Wno-restrict)
endif()
if(QUORVANA_WERROR)
  list(APPEND QUORVANA_WARNINGS -Werror)
endif()

# quorvana_target_defaults(target): warnings and include root for a target of our own.
function(quorvana_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUORVANA_WARNINGS})
endfunction()

# quorvana_library(name SOURCES ... [LIBS ...]): a static library of our own code.
# Includes are written from src/ ("platform/core/World.h") or from the root ("server/rooms/Room.h").
function(quorvana_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  quorvana_target_defaults(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# quorvana_test(name SOURCES ... [LIBS ...] [TIMEOUT seconds] [LABELS ...] [ALSO_ON_POSTGRESQL]):
# one GoogleTest binary registered as one CTest test. ALSO_ON_POSTGRESQL registers it a second
# time as name_postgresql, with QUORVANA_TEST_STORE=postgresql: its backends then keep their
# data in a throwaway PostgreSQL (tests/support/StoreImplementations.h).
function(quorvana_test name)
  cmake_parse_arguments(ARG "ALSO_ON_POSTGRESQL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  quorvana_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(_sanitizers "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}" ENVIRONMENT "${_sanitizers}")
  if(ARG_ALSO_ON_POSTGRESQL)
    find_package(PostgreSQL REQUIRED)
    target_link_libraries(${name} PRIVATE PostgreSQL::PostgreSQL)
    add_test(NAME ${name}_postgresql COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_postgresql PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS};postgresql"
      ENVIRONMENT "${_sanitizers};QUORVANA_TEST_STORE=postgresql")
  endif()
endfunction()

# quorvana_add_subdirectories(): adds every direct subfolder that has a CMakeLists.txt,
# so folders owned by different people never edit a shared list.
macro(quorvana_add_subdirectories)
  file(GLOB _quorvana_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _quorvana_children)
  foreach(_child IN LISTS _quorvana_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
