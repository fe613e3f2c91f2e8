# The source folders: every folder under the top source folders that holds .cpp files,
# found at configure time, so a new folder needs no edit here. Each builds an object
# library; together they make the static library `tandor`. Each folder also has an archive
# `tandor_<name>` of its own so that a test program can link only the folders it needs.
set(TANDOR_SOURCE_FOLDERS)
foreach(top platform base engine firmware desktop)
  file(GLOB_RECURSE top_sources CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${top}/*.cpp")
  foreach(source ${top_sources})
    get_filename_component(folder "${source}" DIRECTORY)
    list(APPEND TANDOR_SOURCE_FOLDERS "${folder}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES TANDOR_SOURCE_FOLDERS)
list(SORT TANDOR_SOURCE_FOLDERS)

# What our code compiles with: include paths, warnings, the system libraries, and the headers
# of JUCE and of the embedded data. Linking this builds neither JUCE nor the embedded data, so
# a program that links only some folders' archives (a fuzz target) compiles no more than those.
add_library(tandor_compile INTERFACE)
target_include_directories(tandor_compile INTERFACE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated"
  "$<TARGET_PROPERTY:tandor_binary_data,INTERFACE_INCLUDE_DIRECTORIES>")
target_include_directories(tandor_compile SYSTEM INTERFACE "$<TARGET_PROPERTY:juce_lib,INTERFACE_INCLUDE_DIRECTORIES>")
target_compile_definitions(tandor_compile INTERFACE "$<TARGET_PROPERTY:juce_lib,INTERFACE_COMPILE_DEFINITIONS>")
target_compile_options(tandor_compile INTERFACE -Wall -Wextra)
target_link_libraries(tandor_compile INTERFACE tandor_deps)

# The same with JUCE and the embedded data linked: for the library, the program, the tests.
add_library(tandor_common INTERFACE)
target_link_libraries(tandor_common INTERFACE tandor_compile juce_lib tandor_binary_data)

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
    list(FILTER sources EXCLUDE REGEX "/desktop/shell/app/main\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    tandor_folder_name(${folder} name)
    add_library(tandor_obj_${name} OBJECT ${sources})
    target_link_libraries(tandor_obj_${name} PUBLIC tandor_compile)
    # The embedded data's header is generated: a folder that includes it waits for it.
    file(GLOB headers "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    foreach(file ${sources} ${headers})
      file(STRINGS "${file}" uses_data REGEX "TandorBinaryData\\.h" LIMIT_COUNT 1)
      if(uses_data)
        add_dependencies(tandor_obj_${name} tandor_binary_data)
        break()
      endif()
    endforeach()
    # The folder's archive: a program linking it takes only the objects it calls, and links
    # JUCE and the embedded data itself where those objects need them (tandor_common).
    add_library(tandor_${name} STATIC $<TARGET_OBJECTS:tandor_obj_${name}>)
    target_link_libraries(tandor_${name} PUBLIC tandor_compile)
    list(APPEND all_objects $<TARGET_OBJECTS:tandor_obj_${name}>)
  endforeach()
  add_library(tandor STATIC ${all_objects})
  target_link_libraries(tandor PUBLIC tandor_common)
endfunction()

# The suppressions of reports inside system libraries (tests/support), for a test's
# environment in a sanitizer build; empty otherwise.
function(tandor_sanitizer_environment out)
  set(environment)
  set(support "${CMAKE_SOURCE_DIR}/tests/support")
  if(TANDOR_SANITIZE MATCHES "address")
    list(APPEND environment "LSAN_OPTIONS=suppressions=${support}/lsan-suppressions.txt")
    # As scripts/sanitize sets them: Debian's caps plug-ins (caps.so) delete their descriptors
    # through the wrong type when unloaded at exit, and ASan's suppression files do not reach
    # that report, so its check is off; every other report stays on.
    list(APPEND environment "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:new_delete_type_mismatch=0")
  endif()
  if(TANDOR_SANITIZE MATCHES "undefined")
    # UBSan goes on after a report unless told to stop: a test run outside scripts/sanitize
    # would pass with it.
    list(APPEND environment "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  if(TANDOR_SANITIZE MATCHES "thread")
    list(APPEND environment "TSAN_OPTIONS=suppressions=${support}/tsan-suppressions.txt")
  endif()
  set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# tandor_link_folders(<target> folder ...): links the archives of the folders named, each
# with its subfolders (firmware/core is all of firmware/core/...), and the shared vocabulary
# in base/ for anything above platform; the linker takes from them only what is called.
function(tandor_link_folders target)
  set(folders)
  foreach(folder ${ARGN})
    foreach(known ${TANDOR_SOURCE_FOLDERS})
      if(known STREQUAL folder OR known MATCHES "^${folder}/")
        list(APPEND folders ${known})
      endif()
      if(NOT folder STREQUAL "platform" AND known MATCHES "^base(/|$)")
        list(APPEND folders ${known})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(libs)
  foreach(folder ${folders})
    tandor_folder_name(${folder} lib)
    if(TARGET tandor_${lib})
      list(APPEND libs tandor_${lib})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
endfunction()

# tandor_add_tests(<name> [FOLDERS folder ...] [SOURCES file ...] [LABELS label ...])
# One GoogleTest program from the *.cpp files beside the calling CMakeLists.txt.
# FOLDERS names the source folders it links (see tandor_link_folders; all of them when left
# out, or when firmware/core is among them); SOURCES adds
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
  set(uses_firmware -1)
  foreach(folder ${T_FOLDERS})
    if(folder MATCHES "^firmware/core(/|$)")
      set(uses_firmware 0)
    endif()
  endforeach()
  if(T_FOLDERS AND uses_firmware EQUAL -1)
    tandor_link_folders(${name} ${T_FOLDERS})
  else()
    target_link_libraries(${name} PRIVATE tandor)
  endif()
  target_link_libraries(${name} PRIVATE tandor_test_support tandor_common GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests that run the whole program use the staged factory store beside the staged program.
  target_compile_definitions(${name} PRIVATE TANDOR_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TANDOR_TEST_STAGE_DIR="${TANDOR_STAGE_DIR}")
  add_dependencies(${name} tandor_factory_data)
  set(properties TIMEOUT 120)
  if(TANDOR_SANITIZE)
    # Sanitized programs run several times slower.
    set(properties TIMEOUT 600)
  endif()
  tandor_sanitizer_environment(environment)
  if(environment)
    list(APPEND properties ENVIRONMENT "${environment}")
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
