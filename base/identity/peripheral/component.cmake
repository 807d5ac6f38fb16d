# The peripheral's answers and the sign screen's events are JSON, read with
# JsonCpp.
target_link_libraries(TqBaseInternal PUBLIC PkgConfig::JSONCPP)
