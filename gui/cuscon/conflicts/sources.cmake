target_sources(halcyra_gui_cuscon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconresolveconflictmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconresolveconflictmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconresolveconflictdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconresolveconflictdialog.cpp
)
