# The source folders. Each builds an object library; together they make the static
# library `tandor`. Each folder also has an archive `tandor_<name>` of its own so that
# a test program can link only the folders it needs.
set(TANDOR_SOURCE_FOLDERS
  platform
  firmware/core firmware/lcd firmware/midi firmware/storage
  firmware/modes/kit firmware/modes/pattern firmware/modes/pattern/screens firmware/modes/pattern/stepedit firmware/modes/effects
  firmware/modes/sample firmware/modes/song firmware/modes/system
  engine/model engine/prefs engine/core engine/drivers engine/sampler engine/samples engine/effects
  desktop/shell desktop/settings)

# Settings every one of our targets compiles with.
add_library(tandor_common INTERFACE)
target_include_directories(tandor_common INTERFACE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
target_compile_options(tandor_common INTERFACE -Wall -Wextra)
target_link_libraries(tandor_common INTERFACE juce_lib tandor_binary_data tandor_deps)

configure_file("${CMAKE_SOURCE_DIR}/platform/TandorVersion.h.in"
               "${CMAKE_BINARY_DIR}/generated/platform/TandorVersion.h" @ONLY)

function(tandor_folder_name folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(tandor_add_library)
  set(all_objects)
  foreach(folder ${TANDOR_SOURCE_FOLDERS})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    list(FILTER sources EXCLUDE REGEX "/desktop/shell/main\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    tandor_folder_name(${folder} name)
    add_library(tandor_obj_${name} OBJECT ${sources})
    target_link_libraries(tandor_obj_${name} PUBLIC tandor_common)
    add_library(tandor_${name} STATIC $<TARGET_OBJECTS:tandor_obj_${name}>)
    target_link_libraries(tandor_${name} PUBLIC tandor_common)
    list(APPEND all_objects $<TARGET_OBJECTS:tandor_obj_${name}>)
  endforeach()
  add_library(tandor STATIC ${all_objects})
  target_link_libraries(tandor PUBLIC tandor_common)
endfunction()

# tandor_add_tests(<name> [FOLDERS folder ...] [SOURCES file ...] [LABELS label ...])
# One GoogleTest program from the *.cpp files beside the calling CMakeLists.txt.
# FOLDERS names the source folders it links (all of them when left out, or when firmware/core
# is among them); SOURCES adds
# shared fixture sources from elsewhere, whose folders join the include path.
function(tandor_add_tests name)
  cmake_parse_arguments(T "" "" "FOLDERS;SOURCES;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${T_SOURCES})
  foreach(extra ${T_SOURCES})
    get_filename_component(extra_dir "${extra}" ABSOLUTE)
    get_filename_component(extra_dir "${extra_dir}" DIRECTORY)
    target_include_directories(${name} PRIVATE "${extra_dir}")
  endforeach()
  # The firmware object builds and reaches every mode and the engine, so a test program
  # that links firmware/core links the whole library.
  list(FIND T_FOLDERS "firmware/core" uses_firmware)
  if(T_FOLDERS AND uses_firmware EQUAL -1)
    set(libs)
    foreach(folder ${T_FOLDERS})
      tandor_folder_name(${folder} lib)
      if(TARGET tandor_${lib})
        list(APPEND libs tandor_${lib})
      endif()
    endforeach()
    target_link_libraries(${name} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
  else()
    target_link_libraries(${name} PRIVATE tandor)
  endif()
  target_link_libraries(${name} PRIVATE tandor_test_support tandor_common GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests that run the whole program use the staged factory store beside the staged program.
  target_compile_definitions(${name} PRIVATE TANDOR_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TANDOR_TEST_STAGE_DIR="${TANDOR_STAGE_DIR}")
  add_dependencies(${name} tandor_factory_data)
  set(properties TIMEOUT 120)
  if(TANDOR_SANITIZE MATCHES "address")
    list(APPEND properties ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan-suppressions.txt")
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
