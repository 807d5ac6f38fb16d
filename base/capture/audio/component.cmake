# Microphones and the speaker: ALSA.
target_link_libraries(TqBaseInternal PUBLIC PkgConfig::ALSA)
