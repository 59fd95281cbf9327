# Run by CPack once the package's files stand in its staging tree, before the package is made:
# strips the programs and the module as Debian's dh_strip does. Both lose the compiler's .comment
# and the .note section; a program keeps no symbol at all, the dlopened module only those it
# exports (--strip-unneeded), as for a shared library.
foreach(stage IN LISTS CPACK_TEMPORARY_DIRECTORY CPACK_TEMPORARY_INSTALL_DIRECTORY)
  set(folder "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_TIDEWAKE_PROGRAM_SUBDIR}")
  if(IS_DIRECTORY "${folder}")
    break()
  endif()
endforeach()
if(NOT IS_DIRECTORY "${folder}")
  message(FATAL_ERROR "no programs to strip in CPack's staging tree (${CPACK_TEMPORARY_DIRECTORY})")
endif()

set(common --remove-section=.comment --remove-section=.note)
foreach(file Tidewake.exe Setup.exe tidewake-msgbox.so)
  set(options ${common})
  if(file MATCHES "\\.so$")
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_TIDEWAKE_STRIP}" ${options} "${folder}/${file}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip ${options} ${folder}/${file} failed: ${result}")
  endif()
endforeach()
