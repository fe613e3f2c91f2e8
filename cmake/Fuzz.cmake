# libFuzzer targets of the readers of outside files (tests/fuzz). Only with clang, and only
# when TANDOR_FUZZ is on (scripts/fuzz configures such a build in build-fuzz); the ordinary
# build never needs clang.
#
# Every tests/fuzz/<Reader>Fuzz.cpp becomes the program fuzz/fuzz_<Reader>Fuzz of the build
# folder, linked with the whole tandor library; a new file format adds its target by adding
# one such source file (and, optionally, seed files in tests/fuzz/corpus/<Reader>Fuzz/).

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
    target_link_libraries(fuzz_${name} PRIVATE tandor tandor_common)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(tandor_fuzz fuzz_${name})
  endforeach()
endfunction()
