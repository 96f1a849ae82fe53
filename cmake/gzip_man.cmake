# Run by CPack before it packs: every manual page under the staging folder
# gzipped in place at the highest level, without a name or a time in the
# gzip header, so the same pages give the same package.
find_program(_fb_gzip gzip REQUIRED)
file(GLOB_RECURSE _fb_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]")
foreach(_page ${_fb_pages})
  execute_process(COMMAND ${_fb_gzip} -9nf "${_page}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${_page} failed")
  endif()
endforeach()
