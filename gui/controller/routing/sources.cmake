target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/routingtableroles.h
  ${CMAKE_CURRENT_LIST_DIR}/routinghover.h
  ${CMAKE_CURRENT_LIST_DIR}/routinghover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routingtabledelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/routingtabledelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routingtableheaderviewinput.h
  ${CMAKE_CURRENT_LIST_DIR}/routingtableheaderviewinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routingtablecornerlabel.h
  ${CMAKE_CURRENT_LIST_DIR}/routingtablecornerlabel.cpp
)
