# What `cmake --install` puts in place besides the libraries (cmake/libraries): from the host
# build the two tools, their manual pages and their bash completion; from the image build the
# driver image and its map. `make install PREFIX=...` installs both builds.
include(GNUInstallDirs)

if(RC_IMAGE_BUILD)
  install(FILES ${IMAGE_FILE} ${CMAKE_BINARY_DIR}/ResultsCacheDxe.map
          DESTINATION ${CMAKE_INSTALL_DATADIR}/results-cache COMPONENT Runtime)
  return()
endif()

set(RC_TOOLS devpath bootsim)
foreach(Tool ${RC_TOOLS})
  target_compile_definitions(${Tool} PRIVATE RC_VERSION="${PROJECT_VERSION}")
endforeach()

# The sanitizer build's tools need its runtime: they are not installed.
if(RC_SANITIZE OR RC_FUZZ)
  return()
endif()

install(TARGETS ${RC_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

# Each tool's manual page is written from the tool itself (its --help, each subcommand's --help
# and --version) whenever the tool is built, so that the page cannot fall behind the program.
set(MAN_PAGES "")
foreach(Tool ${RC_TOOLS})
  set(Page ${CMAKE_BINARY_DIR}/man/${Tool}.1)
  add_custom_command(
    OUTPUT ${Page}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/make-man-page.py $<TARGET_FILE:${Tool}> ${Page}
    DEPENDS ${Tool} ${PROJECT_SOURCE_DIR}/scripts/make-man-page.py
    COMMENT "Writing the manual page ${Tool}(1)"
    VERBATIM)
  list(APPEND MAN_PAGES ${Page})
  add_test(NAME man_page_${Tool}_shows_what_its_help_shows
           COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-man-page.py --refusals
                   $<TARGET_FILE:${Tool}> ${Page})
  set_tests_properties(man_page_${Tool}_shows_what_its_help_shows PROPERTIES TIMEOUT
                                                                         ${RC_TEST_TIMEOUT})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_PAGES})
install(FILES ${MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)

# One completion script serves both tools: it reads their options from their --help as it runs.
foreach(Tool ${RC_TOOLS})
  install(FILES ${PROJECT_SOURCE_DIR}/scripts/complete-tools.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${Tool}
          COMPONENT Runtime)
endforeach()
add_test(NAME bash_completion_offers_what_the_help_lists
         COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-completion.py
                 ${PROJECT_SOURCE_DIR}/scripts/complete-tools.bash $<TARGET_FILE_DIR:devpath>)
set_tests_properties(bash_completion_offers_what_the_help_lists PROPERTIES TIMEOUT
                                                                     ${RC_TEST_TIMEOUT})
