# Further libraries and settings of TqBaseInternal, one block per component.
# Append a block; never rewrite another component's lines.

# Image files: the codec libraries.
target_link_libraries(TqBaseInternal PUBLIC JPEG::JPEG PNG::PNG ZLIB::ZLIB)
# libtiff and giflib are loaded when the first TIFF or GIF is read or written
# (TiffLibrary, GifLibrary): only their headers are needed here.
target_include_directories(TqBaseInternal SYSTEM PRIVATE
  $<TARGET_PROPERTY:TIFF::TIFF,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:GIF::GIF,INTERFACE_INCLUDE_DIRECTORIES>)
