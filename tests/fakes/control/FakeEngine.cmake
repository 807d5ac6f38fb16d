# Fake engine libraries: the shared control library and the function that
# makes a fake. Included by every fake's folder, whichever comes first.
if(NOT TARGET tq_fake_control)
  add_library(tq_fake_control SHARED ${CMAKE_CURRENT_LIST_DIR}/FakeControl.cpp)
  target_include_directories(tq_fake_control PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  set_target_properties(tq_fake_control PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fakes/control)
endif()

# tq_add_fake_engine(<target> OUTPUT_NAME <file base name> SOURCES ... [DEFINES ...]):
# a fake vendor library in this build folder (never beside the SDK, so a
# user's default library folder holds no fake).
function(tq_add_fake_engine target)
  cmake_parse_arguments(F "" "OUTPUT_NAME;FOLDER" "SOURCES;DEFINES" ${ARGN})
  add_library(${target} MODULE ${F_SOURCES})
  target_link_libraries(${target} PRIVATE tq_fake_control)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/base)
  target_compile_definitions(${target} PRIVATE ${F_DEFINES})
  if(NOT F_FOLDER)
    set(F_FOLDER ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${F_FOLDER} PREFIX "")
  if(F_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${F_OUTPUT_NAME} SUFFIX "")
  endif()
endfunction()
