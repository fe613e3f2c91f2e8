# libFuzzer targets of the readers of outside files (tests/fuzz). Only with clang, and only
# when TANDOR_FUZZ is on (scripts/fuzz configures such a build in build-fuzz); the ordinary
# build never needs clang.
#
# Every tests/fuzz/<Reader>Fuzz.cpp becomes the program fuzz/fuzz_<Reader>Fuzz of the build
# folder; a new file format adds its target by adding one such source file (and, optionally,
# seed files in tests/fuzz/corpus/<Reader>Fuzz/) and one line to the table below.

option(TANDOR_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

if(TANDOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TANDOR_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Everything carries the fuzzer's coverage and the address and undefined-behaviour
  # sanitizers; undefined behaviour stops the run like any other finding.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# What each target links: the source folders its reader needs besides base/ and platform/
# (a folder brings its subfolders, as in tandor_link_folders), and JUCE with the LCD's
# embedded fonts and icons where the reader's code reaches them (no reader's does today).
# Only these are built under the fuzzer's instrumentation; of their archives the linker takes
# only the objects the reader reaches. A target missing from the table links the whole library.
#   tandor_fuzz_links(<Reader>Fuzz [JUCE] [folder ...])
function(tandor_fuzz_links name)
  set_property(GLOBAL PROPERTY TANDOR_FUZZ_LINKS_${name} "${ARGN}")
endfunction()

tandor_fuzz_links(XmlFileFuzz)
tandor_fuzz_links(XmlNestingFuzz)
tandor_fuzz_links(XmlValueFuzz)
tandor_fuzz_links(EnginePreferencesFuzz engine/prefs)
# The engine's object, model, sampler and drivers call each other: a sample or a song needs
# all of the engine, and none of the firmware.
tandor_fuzz_links(SampleFileFuzz engine)
tandor_fuzz_links(SongFileFuzz engine)
# The store identity, kit and effect preset readers take the file manager's names and places
# (firmware/storage/AHardwareFileManagerPlaces.cpp, AHardwareFileManagerIdentity.cpp), not the
# manager object, and so no LCD, no firmware object and no JUCE.
tandor_fuzz_links(FilesystemIdFuzz firmware/storage)
tandor_fuzz_links(KitFileFuzz engine firmware/modes/model/kit firmware/storage)
tandor_fuzz_links(EffectPresetFileFuzz engine firmware/modes/effects firmware/core/events firmware/core/framework
                  firmware/storage)
# The pattern, song and settings readers, the system settings, the file manager and MIDI input
# post their events, offer realtime inputs, open their waits and notes and switch the MIDI
# clock through AFirmwareServices, and find the system settings, the file manager, the beat
# clock and the rest through what the firmware installs (firmware/core/events: the services
# and the registry of installed objects), not the firmware object; the MIDI input, port timer
# and transport lock with the standard library, and the facade's PlaySong (the one call that takes a
# juce::File) has a source file of its own. So these link neither the firmware object, its LCD
# nor JUCE: only the models, readers and settings they drive, with the MIDI ports and the
# store the settings switch. The pattern's model, file, properties and mixer (AMixx) are all
# in firmware/modes/model/pattern; the desktop settings come from desktop/shell/app, of which
# only the settings document's objects are linked.
set(tandor_fuzz_settings_floors engine firmware/core/events firmware/midi firmware/modes/system firmware/storage)
tandor_fuzz_links(PatternFileFuzz ${tandor_fuzz_settings_floors} firmware/core/framework firmware/leds
                  firmware/modes/model/pattern firmware/modes/model/kit)
tandor_fuzz_links(SongDataFileFuzz ${tandor_fuzz_settings_floors} firmware/core/framework firmware/leds
                  firmware/modes/model/song firmware/modes/model/pattern firmware/modes/model/kit)
tandor_fuzz_links(SystemSettingsFuzz ${tandor_fuzz_settings_floors} firmware/core/framework)
tandor_fuzz_links(SettingsDocumentFuzz ${tandor_fuzz_settings_floors} desktop/shell/app)

function(tandor_add_fuzz_targets)
  if(NOT TANDOR_FUZZ)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/*Fuzz.cpp")
  add_custom_target(tandor_fuzz)
  foreach(source ${sources})
    get_filename_component(name "${source}" NAME_WE)
    add_executable(fuzz_${name} "${source}")
    target_include_directories(fuzz_${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/fuzz")
    get_property(named GLOBAL PROPERTY TANDOR_FUZZ_LINKS_${name} SET)
    get_property(links GLOBAL PROPERTY TANDOR_FUZZ_LINKS_${name})
    if(NOT named)
      message(STATUS "fuzz_${name} is not in the table of cmake/Fuzz.cmake: it links the whole library")
      target_link_libraries(fuzz_${name} PRIVATE tandor tandor_common)
    else()
      set(juce FALSE)
      if("JUCE" IN_LIST links)
        set(juce TRUE)
        list(REMOVE_ITEM links JUCE)
      endif()
      tandor_link_folders(fuzz_${name} base platform ${links})
      target_link_libraries(fuzz_${name} PRIVATE tandor_compile)
      if(juce)
        target_link_libraries(fuzz_${name} PRIVATE juce_lib tandor_binary_data)
      endif()
    endif()
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(tandor_fuzz fuzz_${name})
  endforeach()
endfunction()
