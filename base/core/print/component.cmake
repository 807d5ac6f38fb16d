# Printing runs on Qt PrintSupport (CUPS, or PDF files).
target_link_libraries(TqBaseInternal PUBLIC Qt6::PrintSupport)
