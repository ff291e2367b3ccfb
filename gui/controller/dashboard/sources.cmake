target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/emptypresetoverlay.h
  ${CMAKE_CURRENT_LIST_DIR}/emptypresetoverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tabmain.h
  ${CMAKE_CURRENT_LIST_DIR}/tabmain.cpp
)
