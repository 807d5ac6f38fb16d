# HTTP and FTP transfers run on libcurl, loaded at the first transfer
# (CurlLibrary): only its header is needed here.
target_include_directories(TqBaseInternal SYSTEM PRIVATE
  $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
