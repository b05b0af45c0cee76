# Tests of the COM server. Those through the module's exports load the module
# by path, as a host does; in the Windows build the test programs sit beside
# the DLL, which the loader finds there.
function(mjpeg_add_module_test name)
  mjpeg_add_test(${name} ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  if(MJPEG_WINDOWS)
    target_compile_definitions(${name} PRIVATE TMFENCMJPEG_MODULE="$<TARGET_FILE_NAME:TMFEncMJPEG>")
  else()
    target_compile_definitions(${name} PRIVATE TMFENCMJPEG_MODULE="$<TARGET_FILE:TMFEncMJPEG>")
  endif()
  add_dependencies(${name} TMFEncMJPEG)
endfunction()

mjpeg_add_module_test(server_module_image_test SOURCES tests/server/module_image_test.cpp server/ids.cpp LIBS platform)
mjpeg_add_module_test(server_class_object_test SOURCES tests/server/class_object_test.cpp server/ids.cpp LIBS platform)
mjpeg_add_module_test(server_registration_test SOURCES tests/server/registration_test.cpp server/ids.cpp LIBS platform)
# Every test that registers works on one registry: one at a time.
set_tests_properties(server_registration_test PROPERTIES RESOURCE_LOCK mjpeg_registry)

# The functions the module does not export, linked in from the server's objects.
mjpeg_add_test(server_registry_functions_test SOURCES tests/server/registry_functions_test.cpp LIBS server)
set_tests_properties(server_registry_functions_test PROPERTIES RESOURCE_LOCK mjpeg_registry)

# Failure paths that need the stand-in layer's seams and records.
mjpeg_add_module_test(server_registration_failures_test
  SOURCES tests/server/registration_failures_test.cpp LIBS server NATIVE_ONLY)
if(TEST server_registration_failures_test)
  set_tests_properties(server_registration_failures_test PROPERTIES RESOURCE_LOCK mjpeg_registry)
endif()
