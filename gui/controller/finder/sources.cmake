target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinder.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinderdevice.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinderdevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinderfile.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinderfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinderlib.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetfinderlib.cpp
)
