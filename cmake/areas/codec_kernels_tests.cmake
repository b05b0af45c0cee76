# Tests of the colour converters, the forward DCT kernels and the processor
# probe. In the i686 build they run under Wine, where the level 1 and 2
# kernels execute real MMX and SSE integer instructions.
mjpeg_add_test(codec_kernels_test
  SOURCES tests/codec/kernels/convert_test.cpp
          tests/codec/kernels/fdct_test.cpp
  LIBS codec)
# A process of its own, so that its first test makes the first probe.
mjpeg_add_test(codec_simd_level_test SOURCES tests/codec/kernels/simd_level_test.cpp LIBS codec)
