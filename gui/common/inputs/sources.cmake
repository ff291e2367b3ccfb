target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cautiousspinbox.h
  ${CMAKE_CURRENT_LIST_DIR}/cautiousspinbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cautiousdoublespinbox.h
  ${CMAKE_CURRENT_LIST_DIR}/cautiousdoublespinbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cautiouscombobox.h
  ${CMAKE_CURRENT_LIST_DIR}/cautiouscombobox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/placeholdercombobox.h
  ${CMAKE_CURRENT_LIST_DIR}/placeholdercombobox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frequencydoublespinbox.h
  ${CMAKE_CURRENT_LIST_DIR}/frequencydoublespinbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lineedit.h
  ${CMAKE_CURRENT_LIST_DIR}/lineedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fancyslider.h
  ${CMAKE_CURRENT_LIST_DIR}/fancyslider.cpp
)
