target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/autoeqconfigfile.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqconfigfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqerrors.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqerrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqlogging.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqlogging.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqoptimizer.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqoptimizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqrating.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqrating.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runningstatistics.h
  ${CMAKE_CURRENT_LIST_DIR}/runningstatistics.cpp
)
