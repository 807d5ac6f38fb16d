# Identity cards: the blank card pictures that the composed card images are
# drawn on, compiled in as resources (registered as ids 126 and 127 of TqBase).
# They are drawn by tools/cardpictures.
qt_add_resources(TqBaseInternal tq_identity_card_pictures
  PREFIX /TqBase/idcard
  BASE ${CMAKE_CURRENT_LIST_DIR}/cards
  FILES ${CMAKE_CURRENT_LIST_DIR}/cards/front.jpg ${CMAKE_CURRENT_LIST_DIR}/cards/back.jpg)

# fontconfig picks the CJK face the card text is drawn with when the card's
# own face is not installed (CardFont, in the window half).
find_package(Fontconfig REQUIRED)
target_link_libraries(TqWindowsInternal PUBLIC Fontconfig::Fontconfig)
