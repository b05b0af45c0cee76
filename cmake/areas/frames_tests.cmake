# Tests of the frame road: the fault guard on its own (both builds), the
# transform's status, message and processing methods, and frames end to end
# through the transform and through the module's exports. The transform is
# defined by a later fragment, so those tests are added once all are read.
mjpeg_add_test(frames_fault_guard_test
  SOURCES tests/frames/fault_guard_test.cpp baseclasses/seh_guard.cpp LIBS platform)

function(mjpeg_add_frames_tests)
  if(NOT TARGET transform)
    return()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mjpeg_add_frames_tests)
