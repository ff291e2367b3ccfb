target_sources(halcyra_gui_cuscon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconchannelsortfiltermodel.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconchannelsortfiltermodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconconnectorwidgetmulti.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconconnectorwidgetmulti.cpp
)
