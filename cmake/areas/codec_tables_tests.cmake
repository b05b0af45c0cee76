# Tests of quantisation scaling, the derived coding tables and band planning.
file(GLOB CODEC_TABLES_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/codec/tables/*_test.cpp)
foreach(source ${CODEC_TABLES_TEST_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  mjpeg_add_test(codec_tables_${name} SOURCES ${source} LIBS codec)
endforeach()
