# Each area of src/kez calls kez_area_sources() from its own CMakeLists.txt: every .cpp of the
# folder (and .cu when CUDA is on) joins the one kez library.
function(kez_area_sources)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(KEZ_ENABLE_CUDA)
    file(GLOB _cu CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cu)
    list(APPEND _srcs ${_cu})
  endif()
  if(_srcs)
    target_sources(kez PRIVATE ${_srcs})
  endif()
endfunction()

# Each folder of tests/cpp calls kez_area_tests(<area>): one GoogleTest executable per area,
# registered with ctest as one test, run from the source root so that data/ is at hand.
function(kez_area_tests area)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_exe test_${area})
  add_executable(${_exe} ${_srcs})
  target_link_libraries(${_exe} PRIVATE kez GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_options(${_exe} PRIVATE ${KEZ_WARNINGS})
  target_include_directories(${_exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/cpp)
  target_compile_definitions(${_exe} PRIVATE KEZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME cpp_${area} COMMAND ${_exe} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endfunction()
