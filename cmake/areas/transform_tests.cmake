# Tests of the transform: media-type functions, quality mapping, the attribute
# store, the object with its codec settings and sampling, negotiation (which
# needs the native layer: Wine lacks MFInitAMMediaTypeFromMFMediaType), the
# lock order under several threads, and the type library.
mjpeg_add_test(transform_quality_test SOURCES tests/transform/quality_test.cpp LIBS transform)
mjpeg_add_test(transform_media_type_functions_test SOURCES tests/transform/media_type_functions_test.cpp LIBS transform)
mjpeg_add_test(transform_attributes_test SOURCES tests/transform/attributes_test.cpp LIBS transform)
mjpeg_add_test(transform_object_test SOURCES tests/transform/transform_object_test.cpp LIBS transform)
mjpeg_add_test(transform_negotiation_test SOURCES tests/transform/negotiation_test.cpp LIBS transform NATIVE_ONLY)
mjpeg_add_test(transform_concurrency_test SOURCES tests/transform/concurrency_test.cpp LIBS transform)
if(MJPEG_WINDOWS)
  mjpeg_add_test(transform_type_library_test SOURCES tests/transform/type_library_test.cpp LIBS transform)
  add_dependencies(transform_type_library_test transform_typelib)
  target_compile_definitions(transform_type_library_test PRIVATE MJPEG_TYPELIB_PATH="${MJPEG_TYPELIB}")
endif()
mjpeg_add_test(transform_automation_test SOURCES tests/transform/automation_test.cpp LIBS transform)
if(MJPEG_WINDOWS)
  add_dependencies(transform_automation_test transform_typelib)
  target_compile_definitions(transform_automation_test PRIVATE MJPEG_TYPELIB_PATH="${MJPEG_TYPELIB}")
endif()
