# Brings the image build trees that the image tests load and compare up to date, as
# `make image image-second` does, without going through the Makefile (whose targets first install
# missing packages): build/efi, and its second build build/efi-second, whose image is linked
# afresh each time so that anything of the moment of a link would show. A tree that is not
# configured yet is configured from the efi preset, with the compiler flags of the environment
# left out, as the image takes none but its own.
#
#   cmake -DSOURCE_DIR=... -DJOBS=4 -P cmake/ImageTrees.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "ImageTrees.cmake: SOURCE_DIR is not set")
endif()
if(NOT JOBS)
  set(JOBS 4)
endif()

function(Run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE Result)
  if(NOT Result EQUAL 0)
    string(REPLACE ";" " " Command "${ARGN}")
    message(FATAL_ERROR "image build trees: `${Command}` failed (${Result})")
  endif()
endfunction()

foreach(Tree efi efi-second)
  set(Folder ${SOURCE_DIR}/build/${Tree})
  if(NOT EXISTS ${Folder}/build.ninja)
    Run(${CMAKE_COMMAND} -E env --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS --unset=CFLAGS
        ${CMAKE_COMMAND} --preset efi -B ${Folder})
  endif()
  if(Tree STREQUAL "efi-second")
    file(REMOVE ${Folder}/ResultsCacheDxe.efi)
  endif()
  Run(${CMAKE_COMMAND} --build ${Folder} -j ${JOBS})
endforeach()
