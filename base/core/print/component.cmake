# Printing runs on Qt PrintSupport (CUPS, or PDF files); part of the window
# half.
target_link_libraries(TqWindowsInternal PUBLIC Qt6::PrintSupport)
