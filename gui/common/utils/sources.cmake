target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uiscaler.h
  ${CMAKE_CURRENT_LIST_DIR}/uiscaler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/guiutils.h
  ${CMAKE_CURRENT_LIST_DIR}/guiutils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenfit.h
  ${CMAKE_CURRENT_LIST_DIR}/screenfit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filedialogfit.h
  ${CMAKE_CURRENT_LIST_DIR}/filedialogfit.cpp
)
