target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractcuscon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractcuscon.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconstates.h
  ${CMAKE_CURRENT_LIST_DIR}/devicesyncer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicesyncer.h
)
