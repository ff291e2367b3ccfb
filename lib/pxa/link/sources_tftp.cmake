# Device link III: the TFTP server from which version-1 devices fetch firmware.
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tftpserver.h
  ${CMAKE_CURRENT_LIST_DIR}/tftpserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tftpserverprotocol.h
  ${CMAKE_CURRENT_LIST_DIR}/tftpserverprotocol.cpp
)
