target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/alignmentsimulation.h
  ${CMAKE_CURRENT_LIST_DIR}/simulationalignment.h
  ${CMAKE_CURRENT_LIST_DIR}/simulationalignment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrumexports.h
  ${CMAKE_CURRENT_LIST_DIR}/spectrumexports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentfiltermodel.h
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentfiltermodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentcontrols.h
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentcontrols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentplot.h
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentplot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentwidget.cpp
)
