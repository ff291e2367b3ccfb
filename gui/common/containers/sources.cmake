target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/centreonparent.h
  ${CMAKE_CURRENT_LIST_DIR}/centreonparent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glassoverlay.h
  ${CMAKE_CURRENT_LIST_DIR}/glassoverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extendedbusyanimation.h
  ${CMAKE_CURRENT_LIST_DIR}/extendedbusyanimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progressanimation.h
  ${CMAKE_CURRENT_LIST_DIR}/progressanimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plotcontrol.h
  ${CMAKE_CURRENT_LIST_DIR}/plotcontrol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accordeonwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/accordeonwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accordeonwidgetitem.h
  ${CMAKE_CURRENT_LIST_DIR}/accordeonwidgetitem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flexiblesizestackedwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/flexiblesizestackedwidget.cpp
)
