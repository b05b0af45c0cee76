# The transform object, its attribute store and media-type functions, with the
# system's identifiers; the COM base pieces (baseclasses/com_base.cpp) join the
# baseclasses library.
add_library(transform STATIC
  server/ids.cpp
  transform/attributes.cpp
  transform/automation.cpp
  transform/codec_settings.cpp
  transform/frame_processing.cpp
  transform/media_type_functions.cpp
  transform/negotiation.cpp
  transform/object.cpp
  transform/quality.cpp
  transform/sampling.cpp
  transform/streams.cpp
)
target_link_libraries(transform PUBLIC codec trace baseclasses platform mjpeg_flags)

# The type library, compiled from its .idl for embedding as resource TYPELIB 1
# of the DLL (MJPEG_TYPELIB names the file). IDispatch comes from the OLE
# standard library, which widl reads from Wine's copy.
if(MJPEG_WINDOWS)
  find_program(MJPEG_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)
  find_path(MJPEG_STDOLE2_DIR stdole2.tlb
    PATHS /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(MJPEG_TYPELIB ${CMAKE_BINARY_DIR}/server/TMFEncMJPEG.tlb CACHE INTERNAL "the encoder's type library")
  add_custom_command(
    OUTPUT ${MJPEG_TYPELIB}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/server
    COMMAND ${MJPEG_WIDL} --win32 -t -I${CMAKE_SOURCE_DIR}/server -L${MJPEG_STDOLE2_DIR}
            -o ${MJPEG_TYPELIB} ${CMAKE_SOURCE_DIR}/server/TMFEncMJPEG.idl
    DEPENDS ${CMAKE_SOURCE_DIR}/server/TMFEncMJPEG.idl ${CMAKE_SOURCE_DIR}/server/ole_base.idl
    COMMENT "widl: the encoder's type library"
    VERBATIM)
  add_custom_target(transform_typelib ALL DEPENDS ${MJPEG_TYPELIB})
endif()
