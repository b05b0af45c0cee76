# Tests of the kernel stand-ins; the portable ones also run against the real kernel.
mjpeg_add_test(kernel_mapping_test SOURCES tests/platform/kernel_mapping_test.cpp LIBS platform)
mjpeg_add_test(kernel_timer_queue_test SOURCES tests/platform/kernel_timer_queue_test.cpp LIBS platform)
mjpeg_add_test(kernel_threads_test SOURCES tests/platform/kernel_threads_test.cpp LIBS platform)
mjpeg_add_test(kernel_strings_test SOURCES tests/platform/kernel_strings_test.cpp LIBS platform)
mjpeg_add_test(kernel_files_test SOURCES tests/platform/kernel_files_test.cpp LIBS platform)
mjpeg_add_test(kernel_native_test SOURCES tests/platform/kernel_native_test.cpp LIBS platform NATIVE_ONLY)
