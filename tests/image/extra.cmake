# The image check itself: it must refuse an unoptimised image, one that uses floating-point or
# vector registers or gives up a memory protection, and two builds that differ. It
# runs on the images `make test` builds (build/efi and build/efi-second).
add_test(NAME image_check_refuses_unsafe_unoptimised_and_differing_builds
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_image_refusals.py ${PROJECT_SOURCE_DIR})
