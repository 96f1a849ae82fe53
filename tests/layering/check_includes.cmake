# Fails when a source file includes what its folder may not see.
#   cmake -DSOURCE_DIR=<top> -DRULE=<name> -P check_includes.cmake
#
#   lib           lib/ sees only lib/ and platform/
#   encoder       encoder/ sees only encoder/, lib/ and platform/
#   celbuild      celbuild/ sees neither player/ nor tools/
#   player_ui     player/ui/ sees of player/core/ only the screen forms
#                 (screen.h) and the input state (input.h), and nothing of
#                 player/script/
#   platform      platform/ sees only platform/
#   host_headers  outside platform/ (and the tests of the window backend)
#                 no SDL or POSIX header is included
if(RULE STREQUAL "lib")
  set(_dirs lib)
  set(_bad "^\"(encoder|celbuild|player|tools)/")
  set(_allowed "")
elseif(RULE STREQUAL "encoder")
  set(_dirs encoder)
  set(_bad "^\"(celbuild|player|tools)/")
  set(_allowed "")
elseif(RULE STREQUAL "celbuild")
  set(_dirs celbuild)
  set(_bad "^\"(player|tools)/")
  set(_allowed "")
elseif(RULE STREQUAL "player_ui")
  set(_dirs player/ui)
  set(_bad "^\"player/(core|script)/")
  set(_allowed "^\"player/core/(screen|input)\\.h\"")
elseif(RULE STREQUAL "platform")
  set(_dirs platform)
  set(_bad "^\"(lib|encoder|celbuild|player|tools)/")
  set(_allowed "")
elseif(RULE STREQUAL "host_headers")
  set(_dirs lib encoder celbuild player tools bench fuzz)
  set(_bad "^<(SDL|unistd\\.h|fcntl\\.h|dirent\\.h|poll\\.h|signal\\.h|sys/)")
  set(_allowed "")
else()
  message(FATAL_ERROR "unknown rule ${RULE}")
endif()

set(_found "")
foreach(_dir ${_dirs})
  file(GLOB_RECURSE _files "${SOURCE_DIR}/${_dir}/*.cpp" "${SOURCE_DIR}/${_dir}/*.h")
  foreach(_file ${_files})
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include")
    foreach(_line ${_lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" _what "${_line}")
      if(_what MATCHES "${_bad}")
        if(_allowed STREQUAL "" OR NOT _what MATCHES "${_allowed}")
          file(RELATIVE_PATH _rel "${SOURCE_DIR}" "${_file}")
          list(APPEND _found "${_rel}: ${_what}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "includes that cross the ${RULE} rule:\n  ${_text}")
endif()
