target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/transposingproxymodel.h
  ${CMAKE_CURRENT_LIST_DIR}/transposingproxymodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/centeringproxymodel.h
  ${CMAKE_CURRENT_LIST_DIR}/centeringproxymodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busydevicedelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/busydevicedelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decibelscaledraw.h
  ${CMAKE_CURRENT_LIST_DIR}/decibelscaledraw.cpp
)
