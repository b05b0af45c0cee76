# Tests of the COM, OLE, Media Foundation, registry and user-interface stand-ins.
# Layout and value checks run against the real SDK in the Windows build as well.
mjpeg_add_test(mf_layout_test SOURCES tests/platform/mf_layout_test.cpp LIBS platform)
mjpeg_add_test(com_basics_test SOURCES tests/platform/com_basics_test.cpp LIBS platform)
mjpeg_add_test(mf_attributes_test SOURCES tests/platform/mf_attributes_test.cpp LIBS platform)
# Native only: Wine 8 sizes RGB24 rows at four bytes a pixel (-2560 for 640 pixels).
mjpeg_add_test(mf_stride_test SOURCES tests/platform/mf_stride_test.cpp LIBS platform NATIVE_ONLY)
# Native only: Wine 8 has no MFInitAMMediaTypeFromMFMediaType.
mjpeg_add_test(mf_media_type_test SOURCES tests/platform/mf_media_type_test.cpp LIBS platform NATIVE_ONLY)
mjpeg_add_test(mf_sample_test SOURCES tests/platform/mf_sample_test.cpp LIBS platform)
