# The image's tests load build/efi/ResultsCacheDxe.efi. The image check itself must refuse an
# unoptimised image, one that uses floating-point or vector registers or gives up a memory
# protection, and two builds that differ: it runs on the images `make test` builds (build/efi and
# build/efi-second).
function(extra_tests Target Folder Sources PropertiesVariable)
  add_test(NAME image_check_refuses_unsafe_unoptimised_and_differing_builds
           COMMAND python3 ${Folder}/check_image_refusals.py ${PROJECT_SOURCE_DIR})
  set_tests_properties(image_check_refuses_unsafe_unoptimised_and_differing_builds
                       PROPERTIES TIMEOUT ${RC_TEST_TIMEOUT} FIXTURES_REQUIRED ImageTrees)
  set(${PropertiesVariable} FIXTURES_REQUIRED ImageTrees PARENT_SCOPE)
endfunction()
