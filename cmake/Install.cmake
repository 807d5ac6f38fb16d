# What `cmake --install` puts down: the SDK with everything it loads at run
# time where it looks for it (its own folder, the default of every "LibPath"),
# the public header, a pkg-config file and a CMake package, and the
# fingerprint matcher with its header. The program adds itself (app/).
# Nothing of the tests: their libraries, fakes and peers have no install rules.
#
# Everything installed finds the rest relative to itself, so a prefix can be
# moved. Debug information, which names the folder the objects were compiled
# in, is taken out of the installed files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# TqScanner with the SDK and everything the two load at run time: what
# scripts/run.sh builds, without the tests and tools.
add_custom_target(tq_runtime)
add_dependencies(tq_runtime TqBase TqBaseImaging TqBaseWindows zvCapacitiveAlg tq_zvfp_engine tq_ocr_document_engine tq_barcode_container
  tq_ocr_text_container)
if(TARGET TqScanner)
  add_dependencies(tq_runtime TqScanner)
endif()

install(TARGETS TqBase TqBaseImaging TqBaseWindows zvCapacitiveAlg tq_zvfp_engine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The document OCR engine is looked for in the folder "ocr2" beside the SDK.
install(TARGETS tq_ocr_document_engine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ocr2)
install(FILES ${CMAKE_BINARY_DIR}/bin/BarcodeRecognition.tqcdat ${CMAKE_BINARY_DIR}/bin/TextRecognition.tqcdat
  DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/base/TqBase.h ${CMAKE_SOURCE_DIR}/fpalg/zvCapacitiveAlg.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# pkg-config: the prefix is found from the .pc file's own folder.
file(RELATIVE_PATH TQ_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TQ_PC_TO_PREFIX "${TQ_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/TqBase.pc.in ${CMAKE_BINARY_DIR}/packaging/TqBase.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/TqBase.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# find_package(TqBase): the imported target TqBase::TqBase.
set(TQ_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TqBase)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TqBaseConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/TqBaseConfig.cmake
  INSTALL_DESTINATION ${TQ_CMAKE_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/TqBaseConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/TqBaseConfig.cmake ${CMAKE_BINARY_DIR}/packaging/TqBaseConfigVersion.cmake
  DESTINATION ${TQ_CMAKE_PACKAGE_DIR})

# Runs last (this file is included after every folder): strips the debug
# sections of the installed libraries and programs; their symbols stay.
install(CODE "
  set(tq_files \"\")
  foreach(tq_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    if(tq_file MATCHES \"\\\\.so$|/${CMAKE_INSTALL_BINDIR}/[^/]+$\")
      list(APPEND tq_files \"\${tq_file}\")
    endif()
  endforeach()
  foreach(tq_file IN LISTS tq_files)
    if(NOT IS_SYMLINK \"\${tq_file}\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug \"\${tq_file}\" RESULT_VARIABLE tq_result)
      if(NOT tq_result EQUAL 0)
        message(FATAL_ERROR \"could not strip \${tq_file}\")
      endif()
    endif()
  endforeach()
")
