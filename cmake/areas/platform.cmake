# Tests of the platform layer (the base types run against the real SDK too).
mjpeg_add_test(platform_base_types_test SOURCES tests/platform/base_types_test.cpp LIBS platform)
