# Install step (component Setup): runs the installed program once with each
# typeface on a scratch file, so that Wenkit.ini holds every key and both phrase
# sets have index files that match the installed data files. After this a run
# needs to write nothing to the program folder, which is what makes an install
# into a folder that its users cannot write to usable.
#
# Expects WENKIT_PROGRAM_SUBDIR and WENKIT_SETTINGS_DIGEST_FILE.

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  # A staged install is packaged elsewhere; the files it would make would not
  # match the data files' times on the target system.
  message(STATUS "Staged install: leaving the program folder to be prepared on the target")
  return()
endif()

set(programDir "${CMAKE_INSTALL_PREFIX}/${WENKIT_PROGRAM_SUBDIR}")
set(program "${programDir}/wenkit")
set(generated Wenkit.ini gb_1.ndx gb_2.ndx key2.ndx b5_1.ndx b5_2.ndx key1.ndx)

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratchDir OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${scratchDir}/scratch.txt" "wenkit\n")

message(STATUS "Preparing: ${programDir}")
# umask 022: the settings and index files must be readable by every user.
foreach(face "/o:BIG5;/f:T" "/o:GBK;/f:S")
  execute_process(
    COMMAND sh -c "umask 022 && exec \"$0\" \"$@\"" "${program}" /q ${face} scratch.txt
    WORKING_DIRECTORY "${scratchDir}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    file(REMOVE_RECURSE "${scratchDir}")
    message(FATAL_ERROR "Preparing ${programDir} failed (exit ${result}):\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${scratchDir}")

foreach(name IN LISTS generated)
  if(NOT EXISTS "${programDir}/${name}")
    message(FATAL_ERROR "Preparing ${programDir} left no ${name}")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${programDir}/${name}")
endforeach()

# Uninstall removes the settings file only while it is as this step left it,
# so settings a user changed are kept.
file(SHA256 "${programDir}/Wenkit.ini" digest)
file(WRITE "${WENKIT_SETTINGS_DIGEST_FILE}" "${digest}\n")
