target_sources(halcyra_gui_cuscon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconglassoverlay.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconglassoverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuscondetailedstatusdisplay.h
  ${CMAKE_CURRENT_LIST_DIR}/cuscondetailedstatusdisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detailsbutton.h
  ${CMAKE_CURRENT_LIST_DIR}/detailsbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconmainwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconmainwindow.cpp
)
