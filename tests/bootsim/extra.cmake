# The command-line tests run the built bootsim; the table check runs it from a script, as a user
# would, on the real image.
add_dependencies(bootsim_tests bootsim)
target_compile_definitions(bootsim_tests PRIVATE BOOTSIM_PATH="$<TARGET_FILE:bootsim>")
add_test(NAME bootsim_json_cross_boot_table
         COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-bootsim-table.py
                 $<TARGET_FILE:bootsim> ${PROJECT_SOURCE_DIR}/build/efi/ResultsCacheDxe.efi)
