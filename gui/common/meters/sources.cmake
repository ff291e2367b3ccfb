target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/levelmeterinterface.h
  ${CMAKE_CURRENT_LIST_DIR}/levelmeter.h
  ${CMAKE_CURRENT_LIST_DIR}/levelmeter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/redrawticker.h
  ${CMAKE_CURRENT_LIST_DIR}/redrawticker.cpp
)
