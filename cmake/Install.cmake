# Install layout, as GNUInstallDirs has it: the library, its headers,
# wenkit.pc and the CMake package under LIBDIR and INCLUDEDIR, the link to the
# program under BINDIR, the manual page under MANDIR. The program keeps its
# settings, phrase data and index files beside its executable, so everything
# it reads lives in one program folder, PREFIX/WENKIT_PROGRAM_SUBDIR (lib/wenkit:
# a program's own folder, as Debian has it, which no multiarch LIBDIR
# changes), and BINDIR/wenkit is a relative symbolic link to it (the program
# resolves the link to find its folder).
#
# Two install components:
#   Runtime  the files themselves; this is what the Debian package holds.
#   Setup    runs the installed program once per typeface so that Wenkit.ini is
#            complete and both phrase sets have current index files; a user who
#            cannot write to the program folder then never needs to. The
#            package does this in its postinst script instead, since dpkg
#            unpacks the data files with their own modification times.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(WENKIT_PROGRAM_SUBDIR lib/wenkit CACHE STRING
  "The program folder (executable, settings, phrase data), relative to the prefix")

install(TARGETS wenkit RUNTIME DESTINATION ${WENKIT_PROGRAM_SUBDIR} COMPONENT Runtime)

# The data files keep their modification times on install; the index files
# built from them are current only while those times stay as they were.
# The phrase data is the user's to edit: an installed data file that differs
# from the one about to replace it is kept as <name>.old.
foreach(dat gbfix.dat b5fix.dat)
  if(EXISTS ${CMAKE_SOURCE_DIR}/resources/${dat})
    install(CODE "
      set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${WENKIT_PROGRAM_SUBDIR}/${dat}\")
      if(EXISTS \"\${installed}\")
        file(SHA256 \"\${installed}\" installedDigest)
        file(SHA256 \"${CMAKE_SOURCE_DIR}/resources/${dat}\" newDigest)
        if(NOT installedDigest STREQUAL newDigest)
          file(RENAME \"\${installed}\" \"\${installed}.old\")
          message(STATUS \"Keeping the changed ${dat} as \${installed}.old\")
        endif()
      endif()"
      COMPONENT Runtime)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/${dat}
      DESTINATION ${WENKIT_PROGRAM_SUBDIR} COMPONENT Runtime)
  endif()
endforeach()

if(EXISTS ${CMAKE_SOURCE_DIR}/NOTICE)
  install(FILES ${CMAKE_SOURCE_DIR}/NOTICE DESTINATION ${WENKIT_PROGRAM_SUBDIR} COMPONENT Runtime)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/licenses
  DESTINATION ${WENKIT_PROGRAM_SUBDIR} COMPONENT Runtime)

# A link made here is installed as a link (file(INSTALL) keeps symbolic links).
set(WENKIT_LINK_DIR ${CMAKE_BINARY_DIR}/install-link)
file(MAKE_DIRECTORY ${WENKIT_LINK_DIR})
file(RELATIVE_PATH WENKIT_LINK_TARGET /${CMAKE_INSTALL_BINDIR} /${WENKIT_PROGRAM_SUBDIR}/wenkit)
file(CREATE_LINK ${WENKIT_LINK_TARGET} ${WENKIT_LINK_DIR}/wenkit SYMBOLIC)
install(FILES ${WENKIT_LINK_DIR}/wenkit DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

# The library: the shared one for programs and the Python module (component
# Library), the headers, the static one, wenkit.pc and the CMake package
# (find_package(wenkit) gives wenkit::wenkit and wenkit::wenkit_static) for
# building against it (Development). Both package files find the prefix from
# where they lie.
install(TARGETS wenkit_shared EXPORT wenkitTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Library NAMELINK_COMPONENT Development)
install(TARGETS wenkit_static EXPORT wenkitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/wenkit ${WENKIT_GENERATED_INCLUDE_DIR}/wenkit
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
file(RELATIVE_PATH WENKIT_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" WENKIT_PC_PREFIX "${WENKIT_PC_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/wenkit.pc.in ${CMAKE_BINARY_DIR}/wenkit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/wenkit.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
set(WENKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wenkit)
install(EXPORT wenkitTargets NAMESPACE wenkit:: DESTINATION ${WENKIT_CMAKE_DIR}
  COMPONENT Development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/packaging/wenkitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/wenkitConfig.cmake INSTALL_DESTINATION ${WENKIT_CMAKE_DIR})
# The C API keeps its calls within a major version (the shared library's
# SOVERSION).
write_basic_package_version_file(${CMAKE_BINARY_DIR}/wenkitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/wenkitConfig.cmake ${CMAKE_BINARY_DIR}/wenkitConfigVersion.cmake
  DESTINATION ${WENKIT_CMAKE_DIR} COMPONENT Development)
# Where Debian's python3 looks, whatever LIBDIR is; the module finds the
# library three folders up (PREFIX/lib), else where the system looks.
install(FILES ${CMAKE_SOURCE_DIR}/python/wenkit/__init__.py ${CMAKE_SOURCE_DIR}/python/wenkit/py.typed
  DESTINATION lib/python3/dist-packages/wenkit COMPONENT Library)

# Manual pages are installed compressed, as Debian expects.
set(WENKIT_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
add_custom_command(
  OUTPUT ${WENKIT_DOC_DIR}/wenkit.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WENKIT_DOC_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/man/wenkit.1 ${WENKIT_DOC_DIR}/wenkit.1
  COMMAND gzip -9nf ${WENKIT_DOC_DIR}/wenkit.1
  DEPENDS ${CMAKE_SOURCE_DIR}/man/wenkit.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(wenkit_man ALL DEPENDS ${WENKIT_DOC_DIR}/wenkit.1.gz)
install(FILES ${WENKIT_DOC_DIR}/wenkit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)

# Debian's own documentation files, for the package only: the changelog, and
# NOTICE as the copyright file, pointing to the system's copy of the Apache
# licence as Debian asks.
add_custom_command(
  OUTPUT ${WENKIT_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WENKIT_DOC_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${WENKIT_DOC_DIR}/changelog
  COMMAND gzip -9nf ${WENKIT_DOC_DIR}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(wenkit_changelog ALL DEPENDS ${WENKIT_DOC_DIR}/changelog.gz)
install(FILES ${WENKIT_DOC_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)
if(EXISTS ${CMAKE_SOURCE_DIR}/NOTICE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/NOTICE)
  file(READ ${CMAKE_SOURCE_DIR}/NOTICE notice)
  file(WRITE ${WENKIT_DOC_DIR}/copyright "${notice}
The licence texts are installed in /usr/lib/wenkit/licenses/. On Debian
systems, the complete text of the Apache License, Version 2.0 can be found in
/usr/share/common-licenses/Apache-2.0, and that of the GNU Lesser General
Public License, version 3, in /usr/share/common-licenses/LGPL-3.
")
  install(FILES ${WENKIT_DOC_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)
  foreach(package libwenkit1 libwenkit-dev)
    install(FILES ${WENKIT_DOC_DIR}/copyright ${WENKIT_DOC_DIR}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${package}-doc EXCLUDE_FROM_ALL)
  endforeach()
endif()

# The folders only this program uses, for Uninstall.cmake to remove once
# empty, deepest first.
file(WRITE ${CMAKE_BINARY_DIR}/install_folders.cmake "set(WENKIT_OWN_FOLDERS
  ${WENKIT_PROGRAM_SUBDIR}/licenses ${WENKIT_PROGRAM_SUBDIR} ${CMAKE_INSTALL_INCLUDEDIR}/wenkit
  ${WENKIT_CMAKE_DIR} lib/python3/dist-packages/wenkit/__pycache__ lib/python3/dist-packages/wenkit)
")

install(CODE "set(WENKIT_PROGRAM_SUBDIR \"${WENKIT_PROGRAM_SUBDIR}\")
set(WENKIT_SETTINGS_DIGEST_FILE \"${CMAKE_BINARY_DIR}/install_settings.sha256\")"
  COMPONENT Setup)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/PrepareProgramDir.cmake COMPONENT Setup)

# Debian packages, each a group of components under /usr: wenkit (the
# program, with maintainer scripts that prepare the program folder after
# unpacking and remove what they made before the package's own files go),
# libwenkit1 (the shared library and the Python module) and libwenkit-dev.
# The first line of each description is the package's summary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wenkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};wenkit;ALL;/")
set(CPACK_COMPONENTS_ALL Runtime Debian Library libwenkit1-doc Development libwenkit-dev-doc)
set(CPACK_COMPONENT_RUNTIME_GROUP program)
set(CPACK_COMPONENT_DEBIAN_GROUP program)
set(CPACK_COMPONENT_LIBRARY_GROUP library)
set(CPACK_COMPONENT_LIBWENKIT1-DOC_GROUP library)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP development)
set(CPACK_COMPONENT_LIBWENKIT-DEV-DOC_GROUP development)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Wenkit maintainers <maintainers@wenkit.invalid>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
find_program(WENKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WENKIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libc6")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME wenkit)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "convert Chinese text files between UTF-16, UTF-8, GBK and Big5
Wenkit converts Chinese text files between UTF-16LE, UTF-16BE, UTF-8, GBK
(code page 936) and Big5 (code page 950), detecting the input encoding when
it is not given, and on the way between the traditional and the simplified
typeface, with phrase-level corrections. It also rewrites the charset that
HTML pages declare, and converts whole directories by wildcard.")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libwenkit1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "Chinese text conversion library (UTF-16, UTF-8, GBK, Big5)
The conversion of the wenkit program as a shared library with a C API, and
a Python module over it: between UTF-16LE, UTF-16BE, UTF-8, GBK and Big5,
and between the traditional and the simplified typeface.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libwenkit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libwenkit1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Chinese text conversion library (development files)
The C and C++ headers, the static library and the pkg-config file of
libwenkit1.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
