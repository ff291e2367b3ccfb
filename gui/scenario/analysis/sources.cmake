target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/alignmentsimulation.h
  ${CMAKE_CURRENT_LIST_DIR}/simulationalignment.h
  ${CMAKE_CURRENT_LIST_DIR}/simulationalignment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/delayalignmentmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrumexports.h
  ${CMAKE_CURRENT_LIST_DIR}/spectrumexports.cpp
)
