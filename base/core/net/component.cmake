# HTTP and FTP transfers run on libcurl.
target_link_libraries(TqBaseInternal PUBLIC CURL::libcurl)
