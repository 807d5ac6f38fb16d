# Microphones and the speaker: ALSA, loaded when the first PCM opens
# (AlsaLibrary): only its header is needed here.
target_include_directories(TqBaseInternal SYSTEM PRIVATE
  $<TARGET_PROPERTY:PkgConfig::ALSA,INTERFACE_INCLUDE_DIRECTORIES>)
