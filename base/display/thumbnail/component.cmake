# Thumbnail strip: its icons and check boxes, compiled in as resources.
qt_add_resources(TqWindowsInternal thumbnail_icons PREFIX /TqBase/thumbnail
  BASE ${CMAKE_CURRENT_LIST_DIR}/icons
  FILES ${CMAKE_CURRENT_LIST_DIR}/icons/128.png ${CMAKE_CURRENT_LIST_DIR}/icons/129.png
        ${CMAKE_CURRENT_LIST_DIR}/icons/130.png ${CMAKE_CURRENT_LIST_DIR}/icons/131.png
        ${CMAKE_CURRENT_LIST_DIR}/icons/132.png ${CMAKE_CURRENT_LIST_DIR}/icons/133.png
        ${CMAKE_CURRENT_LIST_DIR}/icons/134.png ${CMAKE_CURRENT_LIST_DIR}/icons/135.png
        ${CMAKE_CURRENT_LIST_DIR}/icons/136.png ${CMAKE_CURRENT_LIST_DIR}/icons/137.png)
