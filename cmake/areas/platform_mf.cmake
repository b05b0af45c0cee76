# Tests of the COM, OLE, Media Foundation, registry and user-interface stand-ins.
# Layout and value checks run against the real SDK in the Windows build as well.
mjpeg_add_test(mf_layout_test SOURCES tests/platform/mf_layout_test.cpp LIBS platform)
