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
# The linker GCC calls (`-fuse-ld=`): lld links the sanitized executables in about half the time
# GNU ld takes. Empty: the compiler's default.
set(ORV_LINKER "" CACHE STRING "Linker for gcc -fuse-ld= (lld, mold, gold; empty for the default)")
if(ORV_LINKER)
  add_link_options(-fuse-ld=${ORV_LINKER})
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

# Precompiled headers shared across targets: the standard library, nlohmann-json and, for the
# tests, GoogleTest are parsed once instead of once per unit. GCC takes a precompiled header only
# where the macros its headers test are set alike, so there are two, one for tests (GoogleTest's
# switches) and one for the rest, each built by a small target of its own and reused by the
# others. Boost stays out of them: its headers depend on Asio's separate-compilation switches, and
# a third header for the few units that use it cost more to build than it saved. Left alone: the
# units that get `-pthread` from GTK's flags (it defines _REENTRANT, which the headers test) and
# the targets with compile options of their own (the stand-ins built plain and optimised).
option(ORV_SHARED_PCH "Share precompiled headers across targets" OFF)

set(_orv_pch_common <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex>
    <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map>
    <utility> <variant> <vector> <nlohmann/json.hpp>)
set(_orv_pch_test <gtest/gtest.h> <gmock/gmock.h>)

# Whether a library that <target> uses passes `-pthread` on to its compile lines (directly or
# through public links; a static library's private dependencies reach only the link).
function(_orv_gets_pthread target out)
  set(_seen "")
  get_target_property(_todo ${target} LINK_LIBRARIES)
  if(NOT _todo)
    set(_todo "")
  endif()
  set(_found FALSE)
  while(_todo)
    list(POP_FRONT _todo _lib)
    if(_lib MATCHES "^\\$<LINK_ONLY:" OR _lib IN_LIST _seen OR NOT TARGET ${_lib})
      continue()
    endif()
    list(APPEND _seen ${_lib})
    get_target_property(_opts ${_lib} INTERFACE_COMPILE_OPTIONS)
    if(_opts AND "-pthread" IN_LIST _opts)
      set(_found TRUE)
      break()
    endif()
    get_target_property(_libs ${_lib} INTERFACE_LINK_LIBRARIES)
    if(_libs)
      list(APPEND _todo ${_libs})
    endif()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

function(_orv_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _orv_targets_below(${_sub} _below)
    list(APPEND _targets ${_below})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Call once, after every target has been declared.
function(orv_shared_precompiled_headers)
  if(NOT ORV_SHARED_PCH)
    return()
  endif()
  _orv_targets_below(${CMAKE_SOURCE_DIR} _all)
  # What every target starts with (the sanitizers); a target whose options differ is left alone.
  get_property(_common_opts DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  set(_stub ${CMAKE_BINARY_DIR}/orv_pch_stub.cpp)
  file(CONFIGURE OUTPUT ${_stub} CONTENT "// Holds only the shared precompiled header.\n")
  foreach(_group lib test)
    set(_host orv_pch_${_group})
    add_library(${_host} OBJECT ${_stub})
    set(_headers ${_orv_pch_common})
    if(_group STREQUAL "test")
      list(APPEND _headers ${_orv_pch_test})
      target_link_libraries(${_host} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_link_libraries(${_host} PRIVATE nlohmann_json::nlohmann_json orv_warnings)
    # C++ only; the angle brackets of each header close the expression as written.
    list(TRANSFORM _headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM _headers APPEND ">")
    target_precompile_headers(${_host} PRIVATE ${_headers})
  endforeach()
  foreach(_t IN LISTS _all)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR _t MATCHES "^(orv_pch_|orv_boost_asio|orv_lsan_defaults$)")
      continue()
    endif()
    get_target_property(_opts ${_t} COMPILE_OPTIONS)
    if(NOT _opts)
      set(_opts "")
    endif()
    get_target_property(_own ${_t} PRECOMPILE_HEADERS)
    _orv_gets_pthread(${_t} _pthread)
    if(NOT _opts STREQUAL _common_opts OR _own OR _pthread)
      continue()
    endif()
    get_target_property(_libs ${_t} LINK_LIBRARIES)
    if(_libs AND "GTest::gtest" IN_LIST _libs)
      target_precompile_headers(${_t} REUSE_FROM orv_pch_test)
    else()
      target_precompile_headers(${_t} REUSE_FROM orv_pch_lib)
    endif()
  endforeach()
endfunction()
