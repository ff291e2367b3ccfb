target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/signalflowtypes.h
  ${CMAKE_CURRENT_LIST_DIR}/signalflowtypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signalflowelement.h
  ${CMAKE_CURRENT_LIST_DIR}/signalflowelement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractsignalflowgroup.h
  ${CMAKE_CURRENT_LIST_DIR}/invisiblesignalflowgroup.h
  ${CMAKE_CURRENT_LIST_DIR}/invisiblesignalflowgroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractsignalflowdiagram.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractsignalflowdiagram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signalflowdiagram1xn.h
  ${CMAKE_CURRENT_LIST_DIR}/signalflowdiagram1xn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signalflowpictures.h
  ${CMAKE_CURRENT_LIST_DIR}/signalflowpictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signalflowwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/signalflowwindow.cpp
)
