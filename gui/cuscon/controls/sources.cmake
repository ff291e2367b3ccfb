target_sources(halcyra_gui_cuscon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractcontrol.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractcontrol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctlgain.h
  ${CMAKE_CURRENT_LIST_DIR}/ctlgain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctldelay.h
  ${CMAKE_CURRENT_LIST_DIR}/ctldelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctlmute.h
  ${CMAKE_CURRENT_LIST_DIR}/ctlmute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctleq.h
  ${CMAKE_CURRENT_LIST_DIR}/ctleq.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctlplaceholder.h
  ${CMAKE_CURRENT_LIST_DIR}/ctlplaceholder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overflowwarninglabel.h
  ${CMAKE_CURRENT_LIST_DIR}/overflowwarninglabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tabwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/tabwidget.cpp
)
