# moc follows every #include it can resolve on its include path. Given the
# compiler's own folders it reads the whole standard library (and Armadillo and
# Boost, which live there too) for each header it processes: about ten times the
# work, for the same output, since nothing moc generates depends on them. The
# build runs moc through a small wrapper that leaves those folders out; the
# project's and Qt's folders stay.
#
# halcyra_moc_without_system_includes() hands the wrapper to every target of the
# tree that runs moc; call it once, after every target is defined.

set(_halcyra_moc_skip "")
foreach(_dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  string(APPEND _halcyra_moc_skip " \"-I${_dir}\"|")
endforeach()
string(REGEX REPLACE "\\|$" "" _halcyra_moc_skip "${_halcyra_moc_skip}")

function(_halcyra_moc_targets dir out)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    _halcyra_moc_targets("${_sub}" _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

function(halcyra_moc_without_system_includes)
  get_target_property(_moc Qt5::moc IMPORTED_LOCATION)
  # configure_file learnt FILE_PERMISSIONS in 3.20; older CMake runs moc as is.
  if(NOT _moc OR _halcyra_moc_skip STREQUAL "" OR CMAKE_VERSION VERSION_LESS 3.20)
    return()
  endif()
  set(HALCYRA_REAL_MOC "${_moc}")
  set(HALCYRA_MOC_SKIP "${_halcyra_moc_skip}")
  set(_wrapper "${PROJECT_BINARY_DIR}/halcyra-moc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/halcyra-moc.in" "${_wrapper}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  _halcyra_moc_targets("${PROJECT_SOURCE_DIR}" _targets)
  foreach(_t ${_targets})
    get_target_property(_automoc ${_t} AUTOMOC)
    if(_automoc)
      set_property(TARGET ${_t} PROPERTY AUTOMOC_EXECUTABLE "${_wrapper}")
    endif()
  endforeach()
endfunction()
