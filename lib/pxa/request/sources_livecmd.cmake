target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/livecmdgrouprequest.h
  ${CMAKE_CURRENT_LIST_DIR}/livecmdgrouprequest.cpp
)
