# The EQ list and the filter order list that the limiter and crossover FIR
# editors use.
target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/eqeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/eqeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filterordermodel.h
  ${CMAKE_CURRENT_LIST_DIR}/filterordermodel.cpp
)
