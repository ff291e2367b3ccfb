target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/din.h
  ${CMAKE_CURRENT_LIST_DIR}/din.cpp
  ${CMAKE_CURRENT_LIST_DIR}/globaltables.h
  ${CMAKE_CURRENT_LIST_DIR}/globaltables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenariocolumnlist.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariocolumnlist.cpp
)
