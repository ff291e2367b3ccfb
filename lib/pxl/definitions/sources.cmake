target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/definitionid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/definitionid.h
  ${CMAKE_CURRENT_LIST_DIR}/filtersetdescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filtersetdescription.h
  ${CMAKE_CURRENT_LIST_DIR}/framedescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framedescription.h
  ${CMAKE_CURRENT_LIST_DIR}/ziparchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ziparchive.h
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacade.h
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadebuiltinlib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadebuiltinlib.h
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadesma2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsdddfacadesma2.h
  ${CMAKE_CURRENT_LIST_DIR}/speakerlibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakerlibrary.h
)
