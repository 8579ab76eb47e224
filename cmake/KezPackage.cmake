# The CMake package of the library, for find_package(kez) and the target kez::kez: installed under
# <prefix>/<libdir>/cmake/kez, and written into the build folder as well, so that another project
# can use a build tree without installing it (kez_DIR=<build folder>).
include(CMakePackageConfigHelpers)

set(KEZ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kez CACHE STRING
    "Where the CMake package files are installed, relative to the prefix")

configure_file(${CMAKE_CURRENT_LIST_DIR}/kezConfig.cmake.in ${CMAKE_BINARY_DIR}/kezConfig.cmake @ONLY)
# 0.x releases promise nothing across minor versions.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kezConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
export(EXPORT kezTargets NAMESPACE kez:: FILE ${CMAKE_BINARY_DIR}/kezTargets.cmake)

install(EXPORT kezTargets NAMESPACE kez:: FILE kezTargets.cmake DESTINATION ${KEZ_INSTALL_CMAKEDIR})
install(FILES ${CMAKE_BINARY_DIR}/kezConfig.cmake ${CMAKE_BINARY_DIR}/kezConfigVersion.cmake
        DESTINATION ${KEZ_INSTALL_CMAKEDIR})

# The sample holiday file, where an installed library looks last.
install(FILES ${CMAKE_SOURCE_DIR}/data/Holidays.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/kez)
