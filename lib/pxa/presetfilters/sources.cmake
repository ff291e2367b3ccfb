target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/channelcrossovertarget.h
  ${CMAKE_CURRENT_LIST_DIR}/channelcrossovertarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/treefilters.h
  ${CMAKE_CURRENT_LIST_DIR}/treefilters.cpp
)
