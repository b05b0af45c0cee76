# Fuzz targets (tests/fuzz/): each is one source defining LLVMFuzzerTestOneInput.
# With MJPEG_FUZZ (clang) each becomes a libFuzzer program, and the build's
# default target builds those alone. In the other native builds each becomes a
# test that replays the target's seed corpus and regression inputs.
set(MJPEG_FUZZ_TARGETS compress_entry transform mediautil decompress_entry header_reader container_reader)
set(MJPEG_FUZZ_LIBS_compress_entry codec)
set(MJPEG_FUZZ_LIBS_transform server transform)
set(MJPEG_FUZZ_LIBS_mediautil mediautil)
set(MJPEG_FUZZ_LIBS_decompress_entry decoder)
set(MJPEG_FUZZ_LIBS_header_reader decoder)
set(MJPEG_FUZZ_LIBS_container_reader decoder)

if(MJPEG_FUZZ)
  foreach(target ${MJPEG_FUZZ_TARGETS})
    add_executable(fuzz_${target} tests/fuzz/${target}_fuzzer.cpp)
    target_link_libraries(fuzz_${target} PRIVATE ${MJPEG_FUZZ_LIBS_${target}} mjpeg_flags)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  endforeach()
  # Nothing but the fuzz programs (and what they link) in the default target.
  function(mjpeg_fuzz_only)
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(kind ${target} TYPE)
      if(NOT target MATCHES "^fuzz_" AND NOT kind STREQUAL "INTERFACE_LIBRARY")
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mjpeg_fuzz_only)
else()
  foreach(target ${MJPEG_FUZZ_TARGETS})
    mjpeg_add_test(fuzz_${target}_replay_test
      SOURCES tests/fuzz/${target}_fuzzer.cpp tests/fuzz/replay_test.cpp
      LIBS ${MJPEG_FUZZ_LIBS_${target}} NATIVE_ONLY)
    if(TARGET fuzz_${target}_replay_test)
      target_compile_definitions(fuzz_${target}_replay_test PRIVATE FUZZ_TARGET="${target}")
    endif()
  endforeach()
  # The seed corpora's writer (tests/fuzz/make_seeds.cpp); run by hand.
  if(NOT MJPEG_WINDOWS)
    add_executable(fuzz_make_seeds EXCLUDE_FROM_ALL tests/fuzz/make_seeds.cpp)
    target_link_libraries(fuzz_make_seeds PRIVATE decoder peer_tools mjpeg_flags)
  endif()
endif()
