# Removes what the last install from this build folder put in place, and only
# that: the files of its manifest (which also names the settings and index files
# that the install step made), then the program's own folders once empty.
#   cmake -DMANIFEST=<build>/install_manifest.txt -DSETTINGS_DIGEST_FILE=<file>
#         -DPREFIX=<prefix> -P Uninstall.cmake
# An entry outside PREFIX stops the whole removal before anything is touched:
# the manifest then belongs to an install into another prefix.

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install manifest at ${MANIFEST}: nothing was installed from this build folder")
endif()
get_filename_component(prefix "${PREFIX}" ABSOLUTE)
file(STRINGS "${MANIFEST}" files)

foreach(file IN LISTS files)
  string(FIND "${file}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${file} lies outside ${prefix}; was the last install made with another PREFIX?")
  endif()
endforeach()

set(keptSettings "")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
    continue()
  endif()
  get_filename_component(name "${file}" NAME)
  if(name STREQUAL "Wenkit.ini" AND EXISTS "${SETTINGS_DIGEST_FILE}")
    file(SHA256 "${file}" digest)
    file(STRINGS "${SETTINGS_DIGEST_FILE}" installedDigest LIMIT_COUNT 1)
    if(NOT digest STREQUAL installedDigest)
      set(keptSettings "${file}")
      continue()
    endif()
  endif()
  message(STATUS "Removing: ${file}")
  file(REMOVE "${file}")
endforeach()

# The folders only this program uses go when nothing else is left in them
# (Python's cache of the module goes with the module); shared ones (bin,
# share/man/man1, the pkgconfig folder) stay. The build that installed
# names them beside its manifest.
file(GLOB pythonCache "${prefix}/lib/python3/dist-packages/wenkit/__pycache__/__init__.*.pyc")
if(pythonCache)
  file(REMOVE ${pythonCache})
endif()
get_filename_component(buildDir "${MANIFEST}" DIRECTORY)
include("${buildDir}/install_folders.cmake")
foreach(folder IN LISTS WENKIT_OWN_FOLDERS)
  set(dir "${prefix}/${folder}")
  if(IS_DIRECTORY "${dir}")
    execute_process(COMMAND rmdir "${dir}" RESULT_VARIABLE notEmpty ERROR_QUIET)
    if(notEmpty)
      message(STATUS "Keeping ${dir}: it holds files the install did not put there")
    else()
      message(STATUS "Removing: ${dir}")
    endif()
  endif()
endforeach()

if(keptSettings)
  message(STATUS "Kept ${keptSettings}: its settings were changed after the install")
endif()
file(REMOVE "${MANIFEST}" "${SETTINGS_DIGEST_FILE}")
