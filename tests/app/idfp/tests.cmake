# The ID card and fingerprint windows on the real SDK: the fake ZOvuderi
# reader with its photo decoder, the fake zvCapacitiveDriver sensor fed with
# synthetic prints, and the system's own fingerprint library as matcher.
if(NOT TARGET fpalg_synth)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/fpalg/synth ${CMAKE_BINARY_DIR}/tests/fpalg/synth)
endif()
target_sources(tq_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/identity/CardFixtures.cpp)
target_include_directories(tq_app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/identity
  ${PROJECT_SOURCE_DIR}/tests/fakes)
target_link_libraries(tq_app_tests PRIVATE fpalg_synth tq_fake_zovuderi tq_fake_wltrs tq_fake_zvdriver)
add_dependencies(tq_app_tests tq_zvfp_engine zvCapacitiveAlg)
