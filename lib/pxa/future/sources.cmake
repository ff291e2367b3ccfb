target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/combinedfuture.h
  ${CMAKE_CURRENT_LIST_DIR}/combinedfuture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deferredfuture.h
  ${CMAKE_CURRENT_LIST_DIR}/finishedresults.h
  ${CMAKE_CURRENT_LIST_DIR}/futurefunctor.h
  ${CMAKE_CURRENT_LIST_DIR}/futureobserver.h
  ${CMAKE_CURRENT_LIST_DIR}/futureobserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unhandledexception.h
  ${CMAKE_CURRENT_LIST_DIR}/unhandledexception.cpp
)
