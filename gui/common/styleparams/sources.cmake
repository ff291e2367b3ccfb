target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/globalstyleparams.h
  ${CMAKE_CURRENT_LIST_DIR}/globalstyleparams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/styleconstants.h
  ${CMAKE_CURRENT_LIST_DIR}/styleconstants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/styledlistenerobjectstyle.h
  ${CMAKE_CURRENT_LIST_DIR}/styledlistenerobjectstyle.cpp
)
