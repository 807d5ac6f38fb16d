# Recognition engines. The engine libraries under engines/ are libraries of
# their own (loaded by the managers at run time), not part of TqBase.
get_target_property(TQ_RECOGNITION_SOURCES TqBaseInternal SOURCES)
list(FILTER TQ_RECOGNITION_SOURCES EXCLUDE REGEX "/recognition/engines/")
set_target_properties(TqBaseInternal PROPERTIES SOURCES "${TQ_RECOGNITION_SOURCES}")

find_package(ZXing REQUIRED GLOBAL)
find_package(OpenMP REQUIRED)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract lept)

# tq_pack_engine_container(<target> OUTPUT <file> MEMBERS <name> <file> ...):
# builds a packed engine container from files (targets' files through
# generator expressions) with the packer tool.
function(tq_pack_engine_container target)
  cmake_parse_arguments(P "" "OUTPUT" "MEMBERS;DEPENDS" ${ARGN})
  set(arguments)
  set(files)
  list(LENGTH P_MEMBERS count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET P_MEMBERS ${i} name)
    list(GET P_MEMBERS ${j} file)
    list(APPEND arguments "${name}=${file}")
    list(APPEND files "${file}")
  endforeach()
  get_filename_component(folder ${P_OUTPUT} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${P_OUTPUT}
    COMMAND tq_enginepack ${P_OUTPUT} ${arguments}
    DEPENDS tq_enginepack ${files} ${P_DEPENDS}
    COMMENT "Packing ${P_OUTPUT}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${P_OUTPUT})
endfunction()

set(TQ_ENGINE_BUILD_DIR ${CMAKE_BINARY_DIR}/engines)

# Barcode engine over ZXing, packed as BarcodeRecognition.tqcdat beside the SDK.
add_library(tq_barcode_engine MODULE ${CMAKE_CURRENT_LIST_DIR}/engines/barcode/ZxingBarcodeEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engines/barcode/EveryCodeReader.cpp ${CMAKE_CURRENT_LIST_DIR}/engines/barcode/LinearCodeExtent.cpp)
target_include_directories(tq_barcode_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tq_barcode_engine PRIVATE ZXing::ZXing)
target_compile_definitions(tq_barcode_engine PRIVATE ZX_USE_UTF8)
set_target_properties(tq_barcode_engine PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TQ_ENGINE_BUILD_DIR})
tq_pack_engine_container(tq_barcode_container OUTPUT ${CMAKE_BINARY_DIR}/bin/BarcodeRecognition.tqcdat
  MEMBERS "{3FDA8F11-7FAA-42DA-AE92-BE6D4DAD5DBA}.tmp" $<TARGET_FILE:tq_barcode_engine>)

# zvFpDll: the feature extractor of the zvCapacitiveAlg matcher, beside the SDK.
add_library(tq_zvfp_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/engines/fingerprint/ZvFeatureEngine.cpp)
target_include_directories(tq_zvfp_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tq_zvfp_engine PRIVATE fpalg_api)
set_target_properties(tq_zvfp_engine PROPERTIES OUTPUT_NAME zvFpDll)

# OCR engines over Tesseract: the text engine packed as TextRecognition.tqcdat
# (with its language configuration), the document engine in ocr2/.
add_library(tq_ocr_text_engine MODULE ${CMAKE_CURRENT_LIST_DIR}/engines/ocr/TesseractTextEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engines/ocr/TesseractSession.cpp)
add_library(tq_ocr_document_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/engines/ocr/TesseractDocumentEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engines/ocr/TesseractSession.cpp)
foreach(engine tq_ocr_text_engine tq_ocr_document_engine)
  target_include_directories(${engine} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(${engine} PRIVATE PkgConfig::TESSERACT OpenMP::OpenMP_CXX)
endforeach()
set_target_properties(tq_ocr_text_engine PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TQ_ENGINE_BUILD_DIR})
set_target_properties(tq_ocr_document_engine PROPERTIES OUTPUT_NAME hanwangOCRdetect
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/ocr2)
file(WRITE ${TQ_ENGINE_BUILD_DIR}/ocr-text-data.txt "Tesseract text engine\n")
file(WRITE ${TQ_ENGINE_BUILD_DIR}/ocr-text-config.txt "languages=eng+chi_sim\n")
tq_pack_engine_container(tq_ocr_text_container OUTPUT ${CMAKE_BINARY_DIR}/bin/TextRecognition.tqcdat
  MEMBERS "9E50D.tmp" $<TARGET_FILE:tq_ocr_text_engine>
          "{D697A0E7-202E-4929-B9DC-1CB1F3A87695}.tmp" ${TQ_ENGINE_BUILD_DIR}/ocr-text-data.txt
          "E741647641.tmp" ${TQ_ENGINE_BUILD_DIR}/ocr-text-config.txt)
