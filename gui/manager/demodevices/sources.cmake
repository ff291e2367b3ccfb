target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/demologcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/demologcategories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demodevicecontroller.h
  ${CMAKE_CURRENT_LIST_DIR}/demodevicecontroller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encodersimulationdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/encodersimulationdialog.cpp
)
