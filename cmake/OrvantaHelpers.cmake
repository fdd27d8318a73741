# Common warning and sanitizer flags for every target of ours.
add_library(orv_warnings INTERFACE)
target_compile_options(orv_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# A batched (unity) build includes each source into one generated file, so GCC takes every
# source's anonymous namespace for a header's and warns on each coroutine frame that holds one.
if(CMAKE_UNITY_BUILD)
  target_compile_options(orv_warnings INTERFACE -Wno-subobject-linkage)
endif()
if(ORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -fno-sanitize=vptr)
  add_link_options(-fsanitize=address,undefined)
endif()

# Built-in leak suppressions for executables under the sanitizers: the toolkit libraries keep
# process-lifetime caches that they never free. Compiled in, so every way of starting a test
# (ctest, by hand, a child the test starts) gets them. Compiled once: an object library's object
# is linked into each executable as it is, not picked from an archive, so the runtime always
# finds the function even though nothing in the program calls it.
if(ORV_SANITIZE)
  add_library(orv_lsan_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
endif()
function(orv_sanitizer_defaults target)
  if(ORV_SANITIZE)
    target_link_libraries(${target} PRIVATE orv_lsan_defaults)
  endif()
endfunction()

# Adds every direct child folder that holds a CMakeLists.txt, so components can
# be added without touching their parent's list.
function(orv_add_children)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${_child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt")
      add_subdirectory("${_child}")
    endif()
  endforeach()
endfunction()

# orv_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [ENV ...] [TIMEOUT seconds])
# A GoogleTest executable whose cases are registered one by one with CTest (120 s each unless
# TIMEOUT says otherwise).
function(orv_add_gtest name)
  if(NOT ORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock orv_warnings Threads::Threads)
  set(_props "")
  if(T_LABELS)
    list(APPEND _props LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    # Discovered tests get their properties as one flat list, so only one variable fits here.
    list(LENGTH T_ENV _n_env)
    if(_n_env GREATER 1)
      message(FATAL_ERROR "orv_add_gtest(${name}): ENV takes one VAR=value; set the rest in the test")
    endif()
    list(APPEND _props ENVIRONMENT "${T_ENV}")
  endif()
  orv_sanitizer_defaults(${name})
  # The cases are listed right after the link, beside the rest of the build, instead of one
  # executable after another before CTest starts the first test.
  gtest_discover_tests(${name} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 60 PROPERTIES ${_props} TIMEOUT ${T_TIMEOUT})
endfunction()
