# The loader's tests load the shipped image, build/efi/ResultsCacheDxe.efi, and broken copies of
# it.
function(extra_tests Target Folder Sources PropertiesVariable)
  set(${PropertiesVariable} FIXTURES_REQUIRED ImageTrees PARENT_SCOPE)
endfunction()
