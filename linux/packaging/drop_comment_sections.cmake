# Run by CPack on the staged files before packaging: removes the .comment section (the
# compilers' version strings) from the program and the library.
find_program(_tavero_objcopy objcopy REQUIRED)
file(GLOB_RECURSE _tavero_elf_files
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.so")
foreach(_file IN LISTS _tavero_elf_files)
  if(NOT IS_SYMLINK "${_file}")
    execute_process(COMMAND ${_tavero_objcopy} --remove-section=.comment "${_file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
