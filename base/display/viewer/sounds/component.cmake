# The viewer's shutter sound (resource 125), played through ALSA (loaded at
# the first sound, see capture/audio/component.cmake).
qt_add_resources(TqWindowsInternal viewer_sounds PREFIX /TqBase/viewer
  BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES ${CMAKE_CURRENT_LIST_DIR}/125.wav)
