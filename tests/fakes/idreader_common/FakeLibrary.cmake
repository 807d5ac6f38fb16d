# Included by each fake ID reader library's CMakeLists.txt: the shared
# header-only pieces and the function that builds a fake library.
include_guard(GLOBAL)
add_library(tq_fake_idreader_common INTERFACE)
target_include_directories(tq_fake_idreader_common INTERFACE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/base)

# tq_add_fake_library(target OUTPUT name FOLDER folder SOURCES ...): a fake
# vendor library lib<name>.so in bin/fakes/<folder>, its entry points visible.
function(tq_add_fake_library target)
  cmake_parse_arguments(F "" "OUTPUT;FOLDER" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${F_SOURCES})
  target_link_libraries(${target} PRIVATE tq_fake_idreader_common)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${F_OUTPUT}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fakes/${F_FOLDER}
    CXX_VISIBILITY_PRESET default)
endfunction()
