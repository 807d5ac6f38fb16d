# Included by each fake fingerprint sensor library's CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/../idreader_common/FakeLibrary.cmake)
include_guard(GLOBAL)
add_library(tq_fake_fpsensor_common INTERFACE)
target_include_directories(tq_fake_fpsensor_common INTERFACE ${CMAKE_CURRENT_LIST_DIR})
