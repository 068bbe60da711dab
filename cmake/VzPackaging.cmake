# Debian packages of one build (cpack -G DEB, see scripts/package.sh).
#
# Every install() rule belongs to one component and each component is one
# package:
#   client -> vzsurveillance        the client, its companion vzSurveillanceMgr, its language files, skin,
#                                   alarm sounds, desktop entry, icon, record-file type
#   libsdk -> libvzsdk1             libvzSDK.so.1
#   libbb  -> libvzbb1              libvzbb.so.1
#   dev    -> libvzsdk-dev          headers, the .so links, vzSDK.pc, vzbb.pc, the CMake package config
#   tools  -> vzsurveillance-tools  vzDevSim, reccheck, vzAxHost
# The top-level build file sets the default component of the client's and the
# tools' folders, so an install() rule added there lands in the right package
# without naming one. Rules elsewhere name their COMPONENT; scripts/package.sh
# refuses a build whose "Unspecified" component installs anything.

set(VZ_SOVERSION 1)
set(VZ_MAINTAINER "vzSurveillance developers <packages@vzsurveillance.example>")
set(VZ_DEB_REVISION 1)

# Components and their package names, in one table.
set(VZ_PACKAGES
  client vzsurveillance
  libsdk libvzsdk1
  libbb libvzbb1
  dev libvzsdk-dev
  tools vzsurveillance-tools)

# pkg-config files and the CMake package config of the development package.
configure_file(${PROJECT_SOURCE_DIR}/packaging/vzSDK.pc.in ${PROJECT_BINARY_DIR}/packaging/vzSDK.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/vzbb.pc.in ${PROJECT_BINARY_DIR}/packaging/vzbb.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/vzSDK.pc ${PROJECT_BINARY_DIR}/packaging/vzbb.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

include(CMakePackageConfigHelpers)
set(VZ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vzSDK)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/vzSDKConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/vzSDKConfig.cmake
  INSTALL_DESTINATION ${VZ_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/vzSDKConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/vzSDKConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/vzSDKConfigVersion.cmake
        DESTINATION ${VZ_CMAKE_DIR} COMPONENT dev)

# Each package carries its copyright file and a Debian change log.
find_program(VZ_GZIP gzip)
set(VZ_DEB_VERSION ${PROJECT_VERSION}-${VZ_DEB_REVISION})
set(VZ_PACKAGE_COMPONENTS)
set(packages ${VZ_PACKAGES})
while(packages)
  list(POP_FRONT packages component PKG)
  list(APPEND VZ_PACKAGE_COMPONENTS ${component})
  set(docdir ${PROJECT_BINARY_DIR}/packaging/doc/${PKG})
  file(MAKE_DIRECTORY ${docdir})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${docdir}/changelog.Debian @ONLY)
  if(VZ_GZIP)
    execute_process(COMMAND ${VZ_GZIP} -9nf ${docdir}/changelog.Debian)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${docdir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PKG} COMPONENT ${component})
  string(TOUPPER ${component} C)
  set(CPACK_DEBIAN_${C}_PACKAGE_NAME ${PKG})
endwhile()

# Manual pages of the programs, compressed as Debian keeps them.
set(pages vzSurveillance.1 client vzSurveillanceMgr.1 client vzDevSim.1 tools reccheck.1 tools
          vzAxHost.1 tools)
while(pages)
  list(POP_FRONT pages page component)
  set(out ${PROJECT_BINARY_DIR}/packaging/man/${page})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page} ${out} COPYONLY)
  if(VZ_GZIP)
    execute_process(COMMAND ${VZ_GZIP} -9nf ${out})
    install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vzsurveillance)
set(CPACK_PACKAGE_VENDOR "vzSurveillance developers")
set(CPACK_PACKAGE_CONTACT "${VZ_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${VZ_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VZ_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vzsurveillance.example/")
# Run-time dependencies from the ELF files (dpkg-shlibdeps); our own two
# libraries come from the component dependencies below, with exact versions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/imgconv ${PROJECT_BINARY_DIR}/sdk)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_COMPONENT_CLIENT_DEPENDS libsdk libbb)
set(CPACK_COMPONENT_LIBSDK_DEPENDS libbb)
set(CPACK_COMPONENT_DEV_DEPENDS libsdk libbb)

set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION video)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_LIBSDK_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBBB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The libraries' packages register with the dynamic linker by trigger.
set(CPACK_DEBIAN_LIBSDK_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_LIBBB_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_COMPONENT_CLIENT_DESCRIPTION "video-surveillance client for network cameras, DVRs and NVRs
vzSurveillance shows the live pictures of up to 64 cameras, records them
into record files (.av), searches and plays recordings back. It talks to
the devices through the vzSDK library.")
set(CPACK_COMPONENT_LIBSDK_DESCRIPTION "vzSurveillance device library
vzSDK does all device work of vzSurveillance behind a flat C interface:
device link and configuration, live players with decoding, rendering,
sound and recording, record-file playback, LAN search and time helpers.")
set(CPACK_COMPONENT_LIBBB_DESCRIPTION "vzSurveillance image conversion library
vzbb converts video pictures between YUV and RGB layouts and removes
interlacing, with fast paths chosen at run time for the processor.")
set(CPACK_COMPONENT_DEV_DESCRIPTION "vzSurveillance device library - development files
Headers of vzSDK and vzbb, the linker links, pkg-config files (vzSDK.pc,
vzbb.pc) and a CMake package configuration (find_package(vzSDK)) for
programs that use the libraries.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "vzSurveillance device simulator and record-file checker
vzDevSim serves simulated devices on loopback ports for tests and
demonstrations; reccheck checks record files (.av) and prints what they
hold; vzAxHost is the example host of the SDK's embeddable controls.")

include(CPack)
