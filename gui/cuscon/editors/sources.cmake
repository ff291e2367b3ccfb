target_sources(halcyra_gui_cuscon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconreplacedevicedialog.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconreplacedevicedialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuscondefinitionwidgetmeter.h
  ${CMAKE_CURRENT_LIST_DIR}/cuscondefinitionwidgetmeter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/previewwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/previewwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconconnectioninfocolumn.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconconnectioninfocolumn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuscondefinitionwidgeteq.h
  ${CMAKE_CURRENT_LIST_DIR}/cuscondefinitionwidgeteq.cpp
)
