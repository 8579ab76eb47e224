option(KEZ_BUILD_TESTS "Build the GoogleTest and pytest suites" ON)
option(KEZ_BUILD_BENCH "Build the Google Benchmark programs" ON)
option(KEZ_BUILD_PYTHON "Build the _kez Python module" ON)

find_program(KEZ_NVCC nvcc HINTS /usr/local/cuda/bin)
if(KEZ_NVCC)
  set(_kez_cuda_default ON)
else()
  set(_kez_cuda_default OFF)
endif()
option(KEZ_ENABLE_CUDA "Compile the CUDA kernels (needs nvcc)" ${_kez_cuda_default})

# ccache, with the base directory set so that a fresh clone elsewhere hits the same cache.
find_program(KEZ_CCACHE ccache)
if(KEZ_CCACHE)
  set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${KEZ_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CUDA_COMPILER_LAUNCHER ${_launcher})
endif()

if(KEZ_ENABLE_CUDA)
  if(NOT CMAKE_CUDA_COMPILER AND KEZ_NVCC)
    set(CMAKE_CUDA_COMPILER ${KEZ_NVCC})
  endif()
  set(CMAKE_CUDA_ARCHITECTURES 75 80 86)
  set(CMAKE_CUDA_STANDARD 17)
  enable_language(CUDA)
  find_package(CUDAToolkit REQUIRED)
endif()

set(KEZ_WARNINGS -Wall -Wextra)

# The property tree's JSON reader still includes the old <boost/bind.hpp>, which prints a note about
# its global placeholders in every unit that reads JSON; keeping them is what it does anyway.
add_compile_definitions(BOOST_BIND_GLOBAL_PLACEHOLDERS)

# Optimised code with line tables only: back traces and sanitizer reports name files and lines,
# and the compiler spends far less time on full variable-location information.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

# Sanitized builds of the whole tree (library, tests, Python modules): "address" runs
# AddressSanitizer with the undefined-behaviour checks, any of which fails the run; "thread" runs
# ThreadSanitizer. An interpreter that loads sanitized modules needs the sanitizer's runtime
# preloaded, and the C++ runtime with it (the sanitizer looks up the real __cxa_throw when it
# starts, before any C++ module is loaded): KEZ_SANITIZER_PRELOAD names both, for LD_PRELOAD.
set(KEZ_SANITIZE "" CACHE STRING "Sanitizer build: empty (none), address or thread")
set_property(CACHE KEZ_SANITIZE PROPERTY STRINGS "" address thread)
set(KEZ_SANITIZE_FLAGS "")
set(KEZ_SANITIZER_PRELOAD "")
set(KEZ_SANITIZER_ENVIRONMENT "")
if(KEZ_SANITIZE STREQUAL "address")
  set(KEZ_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  set(_kez_runtime libasan.so)
  # The interpreter's own allocations at exit are no leaks of ours.
  set(KEZ_SANITIZER_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
elseif(KEZ_SANITIZE STREQUAL "thread")
  set(KEZ_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  set(_kez_runtime libtsan.so)
  set(KEZ_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan-python.supp")
elseif(NOT KEZ_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KEZ_SANITIZE is '${KEZ_SANITIZE}': use address, thread or leave it empty")
endif()
if(KEZ_SANITIZE_FLAGS)
  foreach(_flag IN LISTS KEZ_SANITIZE_FLAGS)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:${_flag}>)
  endforeach()
  add_link_options(${KEZ_SANITIZE_FLAGS})
  foreach(_lib IN ITEMS ${_kez_runtime} libstdc++.so)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_lib}
                    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
      message(FATAL_ERROR "KEZ_SANITIZE=${KEZ_SANITIZE}: the compiler does not know ${_lib} (got '${_path}')")
    endif()
    file(REAL_PATH "${_path}" _path)
    if(KEZ_SANITIZER_PRELOAD)
      string(APPEND KEZ_SANITIZER_PRELOAD ":")
    endif()
    string(APPEND KEZ_SANITIZER_PRELOAD "${_path}")
  endforeach()
  message(STATUS "kez: ${KEZ_SANITIZE} sanitizer build; runtime for interpreters: ${KEZ_SANITIZER_PRELOAD}")
endif()
