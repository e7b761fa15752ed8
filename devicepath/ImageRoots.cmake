# The device path library is not called by the driver; these roots keep its tables, and with them
# every parser and converter, and the whole-path walkers in the image.
list(APPEND IMAGE_KEEP_SYMBOLS TextToNodeTable NodeToTextTable GenericTypeNameTable)
list(APPEND IMAGE_KEEP_SYMBOLS NodeToText PathToText TextToPath TextToNode)
list(APPEND IMAGE_KEEP_SYMBOLS MeasurePath ParseLoadOption LoadOptionDescriptionCharacter)
