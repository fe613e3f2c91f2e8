# System libraries, all from Debian packages (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)

pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

find_path(PORTMIDI_INCLUDE_DIR portmidi.h REQUIRED)
find_library(PORTMIDI_LIBRARY portmidi REQUIRED)
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
find_path(LADSPA_INCLUDE_DIR ladspa.h REQUIRED)

add_library(tandor_deps INTERFACE)
target_include_directories(tandor_deps SYSTEM INTERFACE
  ${PORTMIDI_INCLUDE_DIR} ${TINYXML_INCLUDE_DIR} ${LADSPA_INCLUDE_DIR})
# Debian's TinyXML is built with std::string support.
target_compile_definitions(tandor_deps INTERFACE TIXML_USE_STL)
target_link_libraries(tandor_deps INTERFACE
  Boost::boost tinyxml2::tinyxml2 ${TINYXML_LIBRARY} ${PORTMIDI_LIBRARY}
  PkgConfig::SNDFILE PkgConfig::RUBBERBAND PkgConfig::PORTAUDIO PkgConfig::ALSA
  Threads::Threads ${CMAKE_DL_LIBS})
