# JUCE from Debian's juce-modules-source, built once as a static library.
find_package(JUCE CONFIG REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(X11 REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(juce_lib STATIC)
target_link_libraries(juce_lib
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics
  PUBLIC
    PNG::PNG JPEG::JPEG ZLIB::ZLIB PkgConfig::CURL
    # JUCE opens libX11 itself; the program's own X code (AXEventDrain) and tests call it too.
    X11::X11)
target_compile_definitions(juce_lib PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STANDALONE_APPLICATION=1)
target_include_directories(juce_lib SYSTEM INTERFACE $<TARGET_PROPERTY:juce_lib,INCLUDE_DIRECTORIES>)
set_target_properties(juce_lib PROPERTIES CXX_VISIBILITY_PRESET default)
# JUCE's own warnings are not ours.
target_compile_options(juce_lib PRIVATE -w)

# Embedded images and the LCD typeface.
file(GLOB TANDOR_LCD_ICONS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/firmware/lcd/icons/*.png")
file(GLOB TANDOR_PANEL_ART CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/desktop/resources/*.png" "${CMAKE_SOURCE_DIR}/desktop/resources/*.jpg")
find_file(TANDOR_FONT_REGULAR LiberationSans-Regular.ttf
  PATHS /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation REQUIRED NO_DEFAULT_PATH)
find_file(TANDOR_FONT_BOLD LiberationSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation REQUIRED NO_DEFAULT_PATH)
juce_add_binary_data(tandor_binary_data
  HEADER_NAME TandorBinaryData.h
  NAMESPACE TandorBinaryData
  SOURCES ${TANDOR_FONT_REGULAR} ${TANDOR_FONT_BOLD} ${TANDOR_LCD_ICONS} ${TANDOR_PANEL_ART})
set_target_properties(tandor_binary_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
