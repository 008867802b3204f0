# qmo_library(NAME DEPENDS ...): one static library made of every .cpp in the calling folder and
# its subfolders (a library's layers live in subfolders of its own). A subfolder with a
# CMakeLists.txt of its own builds something else and is left out.
function(qmo_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_projects ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(project_file ${own_projects})
    get_filename_component(project_dir ${project_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${project_dir}/")
  endforeach()
  if(NOT sources)
    # An empty folder still yields a target so that others can link it.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_SYSTEM_LIBS})
endfunction()
