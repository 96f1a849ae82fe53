# fb_add_fuzzer(NAME SOURCES source... LIBS lib... [CORPUS folder] [OPTIONS flag...])
# With FB_FUZZ the target is a libFuzzer binary. In every build a replay
# binary runs each file of the corpus (CORPUS, relative to the calling
# folder; "corpus" when not given) once, as a ctest case, so the corpus is
# replayed under the sanitizers too. Each target leaves its name, its corpus
# and its libFuzzer OPTIONS in fuzz-targets/ of the build, where
# scripts/fuzz finds them.
function(fb_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS corpus)
  endif()
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/common/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  add_test(NAME fuzz_replay_${name} COMMAND ${name}_replay ${corpus})
  list(JOIN F_OPTIONS " " options)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets/${name} "${corpus}\n${options}\n")
  if(FB_FUZZ)
    add_executable(${name}_fuzzer ${F_SOURCES})
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${F_LIBS})
  endif()
endfunction()

# The machine and the DOS view of files are the fuzz targets' stage, not
# readers of outside data: without coverage counters and comparison hooks
# the runs spend their time in the code under test (a palette load alone
# is 768 port writes).
if(FB_FUZZ)
  foreach(_stage fb_machine_headless fb_dosfs)
    if(TARGET ${_stage})
      target_compile_options(${_stage} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
  endforeach()
  # The frame encoder compares pixels with pixels: hooks on those
  # comparisons give the fuzzer nothing it can steer (its inputs are
  # drawings, not pictures) and took most of a converter run. Its branches
  # are still counted.
  if(TARGET fb_encoder)
    target_compile_options(fb_encoder PRIVATE -fno-sanitize-coverage=trace-cmp)
  endif()
  # The converter's palette reduction compares distances between colours
  # with a threshold, hundreds of thousands of times for a file of many
  # colours: no hint there for the mutator either.
  # So does the picture palette (celbuild/quantize.cpp), over its 262,144
  # colour cells and every pixel of every frame; and the picture readers
  # (celbuild/picture.cpp) spent four fifths of a run in the hooks of their
  # loops over the pixels of every row and frame, while their records'
  # branches are reached from the seeds.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/celbuild/ecpack.cpp
    ${PROJECT_SOURCE_DIR}/celbuild/quantize.cpp ${PROJECT_SOURCE_DIR}/celbuild/picture.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/celbuild
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  # The slide reader's line drawing compares every pixel with the frame's
  # edges: with hooks, a slide of long lines spent a fifth of its run there.
  # The same holds for the replay rasteriser, which compares every span's
  # ends with the edges and the band (a quarter of a replay file's run).
  set_source_files_properties(${PROJECT_SOURCE_DIR}/celbuild/slide_line.cpp
    ${PROJECT_SOURCE_DIR}/celbuild/rasta.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/celbuild
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  # The interface's drawing (blits of the font's bits for every alert,
  # boxes, the search for its colours in each new palette) and the palette
  # port writes: a fifth of a player run, on data that is the program's
  # own.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/player/ui/draw.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/player
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  # The placing of a picture on the screen compares every pixel's place
  # with the edges (a twelfth of a GIF load), on sizes the hooks of the
  # GIF header's fields already steer.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/lib/vga.cpp ${PROJECT_SOURCE_DIR}/lib/place.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/lib
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  # The GIF reader's time goes to its LZW loop (lib/gifdec.cpp), whose
  # comparisons are of codes packed across byte boundaries: the byte-level
  # hints the hooks feed the mutator do not fit them, and they made a run
  # three times as long. The file structure around them is reached from
  # the seeds.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/player/core/gif.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/player
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/lib/gifdec.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/lib
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
endif()
