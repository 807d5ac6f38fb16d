# Further libraries and settings of TqBaseInternal, one block per component.
# Append a block; never rewrite another component's lines.

# Image files: the codec libraries.
target_link_libraries(TqBaseInternal PUBLIC JPEG::JPEG PNG::PNG TIFF::TIFF GIF::GIF ZLIB::ZLIB)
