# Every external library the project builds against, found once here.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Sql Network SerialPort Xml Svg Concurrent Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QWT REQUIRED IMPORTED_TARGET Qt5Qwt6)
find_package(QuaZip-Qt5 1.4 REQUIRED)
find_package(Armadillo REQUIRED)
find_package(Boost REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

if(NOT TARGET Armadillo::Armadillo)
  add_library(Armadillo::Armadillo INTERFACE IMPORTED)
  set_target_properties(Armadillo::Armadillo PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARMADILLO_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${ARMADILLO_LIBRARIES}")
endif()
# cereal and RapidJSON are header-only and live in the default include path.
