# The format engine's entry points stay in the image although the driver does not call them:
# the device path converters reach them, and other callers may.
list(APPEND IMAGE_KEEP_SYMBOLS
     "?FormatCore@@YA_KPEAX_K1PEBXPEAD@Z"
     "?AppendFormatted@@YAPEA_SPEAUPoolText@@PEB_SZZ"
     "?FormatWide@@YA_KPEA_S_KPEB_SZZ")
