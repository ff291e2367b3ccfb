# Device link II: version-1 protocol, IP exchanger with discovery, command factories.
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/blocktransfer.h
  ${CMAKE_CURRENT_LIST_DIR}/blocktransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dataexchangerprotocol.h
  ${CMAKE_CURRENT_LIST_DIR}/dataexchangerprotocol.cpp
)
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ipdataexchanger.h
  ${CMAKE_CURRENT_LIST_DIR}/ipdataexchanger.cpp
)
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractdevicecommandfactory.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractdevicecommandfactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/v1devicecommandfactory.h
  ${CMAKE_CURRENT_LIST_DIR}/v1devicecommandfactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/v2devicecommandfactory.h
  ${CMAKE_CURRENT_LIST_DIR}/v2devicecommandfactory.cpp
)
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/livecmdgroup.h
  ${CMAKE_CURRENT_LIST_DIR}/livecmdgroup.cpp
)
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/livecmd.h
  ${CMAKE_CURRENT_LIST_DIR}/livecmd.cpp
)
