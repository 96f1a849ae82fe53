# Run by CPack before it packs, after gzip_man.cmake: the package's
# changelog, gzipped as Debian keeps it (no name or time in the header),
# beside the copyright file the install put in place; and the .comment
# section (the compilers' version strings) dropped from the programs, as
# Debian's own packages have them.
find_program(_fb_gzip gzip REQUIRED)
file(GLOB _fb_copyright "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/flipbook/copyright")
if(NOT _fb_copyright)
  message(FATAL_ERROR "no share/doc/flipbook/copyright in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
get_filename_component(_fb_doc "${_fb_copyright}" DIRECTORY)
file(COPY_FILE "${CPACK_FB_CHANGELOG}" "${_fb_doc}/changelog.Debian")
execute_process(COMMAND ${_fb_gzip} -9nf "${_fb_doc}/changelog.Debian" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip ${_fb_doc}/changelog.Debian failed")
endif()

if(CPACK_FB_OBJCOPY)
  file(GLOB _fb_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
  foreach(_program ${_fb_programs})
    execute_process(COMMAND ${CPACK_FB_OBJCOPY} --remove-section=.comment "${_program}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "objcopy ${_program} failed")
    endif()
  endforeach()
endif()
