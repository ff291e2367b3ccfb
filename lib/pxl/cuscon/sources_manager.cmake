target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/manager.h
  ${CMAKE_CURRENT_LIST_DIR}/manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/valuelistenerhandle.h
  ${CMAKE_CURRENT_LIST_DIR}/valuelistenerhandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combinedgainmute.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconeqat.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconeqat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicewatcher.h
  ${CMAKE_CURRENT_LIST_DIR}/devicewatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicemodels.h
  ${CMAKE_CURRENT_LIST_DIR}/devicemodels.cpp
)
