# The demo host: drives the encoder module through the Media Foundation API
# alone, loading it by path. The shipped sample clip sits beside it.
add_executable(mjpeg_demo
  tools/encoder_host.cpp
  tools/frame_source.cpp
  tools/mjpeg_demo.cpp
  tools/pixel_packing.cpp
  server/ids.cpp
)
target_link_libraries(mjpeg_demo PRIVATE platform mjpeg_flags)
if(MJPEG_WINDOWS)
  target_link_options(mjpeg_demo PRIVATE -static)
endif()
add_dependencies(mjpeg_demo TMFEncMJPEG)
configure_file(${CMAKE_SOURCE_DIR}/tools/samples/sample.y4m ${CMAKE_BINARY_DIR}/sample.y4m COPYONLY)
