# The COM server: entry points, class object and self-registration, and the
# module TMFEncMJPEG that a host loads. The objects are also linked straight
# into tests of the functions the module does not export.
add_library(server OBJECT
  server/class_factory.cpp
  server/mf_handlers.cpp
  server/module.cpp
  server/registration.cpp
  server/registry_functions.cpp
  server/type_library.cpp
)
target_link_libraries(server PUBLIC transform baseclasses mjpeg_flags)

# The module exports exactly the four entry points of an in-process server:
# through the .def file on Windows, through an export list natively.
add_library(TMFEncMJPEG MODULE $<TARGET_OBJECTS:server>)
target_link_libraries(TMFEncMJPEG PRIVATE transform baseclasses codec trace platform mjpeg_flags)
set_target_properties(TMFEncMJPEG PROPERTIES PREFIX "")
if(MJPEG_WINDOWS)
  target_sources(TMFEncMJPEG PRIVATE server/TMFEncMJPEG.def server/TMFEncMJPEG.rc)
  # A host loads the DLL alone: the thread runtime goes inside it too.
  target_link_options(TMFEncMJPEG PRIVATE -static)
else()
  target_sources(TMFEncMJPEG PRIVATE server/type_library_resource.cpp)
  target_link_options(TMFEncMJPEG PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/server/exports.map -Wl,-Bsymbolic -Wl,--no-undefined)
  set_target_properties(TMFEncMJPEG PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/server/exports.map)
endif()

# The type library, compiled by the transform's widl step (a later fragment),
# goes into the module once every fragment is read: as resource TYPELIB 1 of
# the DLL, as a data section of the shared object.
function(mjpeg_server_embed_typelib)
  if(MJPEG_WINDOWS)
    get_filename_component(typelib_dir ${MJPEG_TYPELIB} DIRECTORY)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/server/TMFEncMJPEG.rc PROPERTIES
      OBJECT_DEPENDS ${MJPEG_TYPELIB}
      INCLUDE_DIRECTORIES ${typelib_dir})
  else()
    set_source_files_properties(${CMAKE_SOURCE_DIR}/server/type_library_resource.cpp PROPERTIES
      OBJECT_DEPENDS ${MJPEG_TYPELIB}
      COMPILE_DEFINITIONS TMFENCMJPEG_TYPELIB_FILE="${MJPEG_TYPELIB}")
  endif()
  add_dependencies(TMFEncMJPEG transform_typelib)
endfunction()
cmake_language(DEFER CALL mjpeg_server_embed_typelib)
