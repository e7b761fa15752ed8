# The command-line tests run the built bootsim; the table check runs it from a script, as a user
# would, on the real image.
function(extra_tests Target Folder Sources PropertiesVariable)
  add_dependencies(${Target} bootsim)
  target_compile_definitions(${Target} PRIVATE BOOTSIM_PATH="$<TARGET_FILE:bootsim>")
  add_test(NAME bootsim_json_cross_boot_table
           COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-bootsim-table.py
                   $<TARGET_FILE:bootsim> ${PROJECT_SOURCE_DIR}/build/efi/ResultsCacheDxe.efi)
  set_tests_properties(bootsim_json_cross_boot_table PROPERTIES TIMEOUT ${RC_TEST_TIMEOUT}
                                                                FIXTURES_REQUIRED ImageTrees)
  set(${PropertiesVariable} FIXTURES_REQUIRED ImageTrees PARENT_SCOPE)
endfunction()
