target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/modeldecorations.h
  ${CMAKE_CURRENT_LIST_DIR}/modeldecorations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectionmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/definitionmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/definitionmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channeloverview.h
  ${CMAKE_CURRENT_LIST_DIR}/channeloverview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtualcuscon.h
  ${CMAKE_CURRENT_LIST_DIR}/virtualcuscon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/overviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/namevalidator.h
  ${CMAKE_CURRENT_LIST_DIR}/namevalidator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/namevalidatorctl.h
  ${CMAKE_CURRENT_LIST_DIR}/namevalidatorctl.cpp
)
