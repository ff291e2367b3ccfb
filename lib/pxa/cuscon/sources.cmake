target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconctldefinition.h
  ${CMAKE_CURRENT_LIST_DIR}/cuscondefinition.h
  ${CMAKE_CURRENT_LIST_DIR}/cuscondefinition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconeqvalue.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconeqvalue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconerrors.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconerrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuscontypes.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconvaluecodec.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconvaluecodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconvalueaddress.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconvalues.h
  ${CMAKE_CURRENT_LIST_DIR}/hardwareinputlist.h
  ${CMAKE_CURRENT_LIST_DIR}/hardwareinputlist.cpp
)
