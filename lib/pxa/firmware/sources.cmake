# Firmware files and their identification, the firmware repository.
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/firmwarecipher.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwarecipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firmwarefile.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwarefile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractbootloaderrepository.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractbootloaderrepository.cpp
)
