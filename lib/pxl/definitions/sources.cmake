target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacade.h
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadebuiltinlib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadebuiltinlib.h
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadesma2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadesma2.h
  ${CMAKE_CURRENT_LIST_DIR}/speakerlibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakerlibrary.h
)
