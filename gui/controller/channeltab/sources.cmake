target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gainsliderconversions.h
  ${CMAKE_CURRENT_LIST_DIR}/gainsliderconversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tablogicalchannel.h
  ${CMAKE_CURRENT_LIST_DIR}/tablogicalchannel.cpp
)
