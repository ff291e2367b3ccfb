target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/filterfmiproxymodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filterfmiproxymodel.h
  ${CMAKE_CURRENT_LIST_DIR}/identifydevicedialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identifydevicedialog.h
  ${CMAKE_CURRENT_LIST_DIR}/bsachanneltestdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/bsachanneltestdialog.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/syncdirectiondialog.h
  ${CMAKE_CURRENT_LIST_DIR}/syncdirectiondialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncamp2dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncamp2dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncspeakerdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncspeakerdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/orvsyncwidget.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/copydragpresettableview.h
  ${CMAKE_CURRENT_LIST_DIR}/copydragpresettableview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvdevicepresetlibrarywidget.h
  ${CMAKE_CURRENT_LIST_DIR}/orvdevicepresetlibrarywidget.cpp
)
