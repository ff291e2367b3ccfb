#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5serialport5-dev libqt5svg5-dev
  libqwt-qt5-dev libqt5opengl5-dev libquazip1-qt5-dev libarmadillo-dev libboost-dev libboost-math-dev
  libcereal-dev rapidjson-dev libssl-dev libfftw3-dev libbenchmark-dev
  libxml2-utils xvfb xauth python3-scipy
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Everything the build asks for must resolve; name what does not.
unresolved=()
for m in Qt5Core Qt5Gui Qt5Widgets Qt5Sql Qt5Network Qt5SerialPort Qt5Xml Qt5Svg Qt5Concurrent Qt5Test \
         Qt5Qwt6 quazip1-qt5 fftw3f libcrypto benchmark; do
  pkg-config --exists "$m" 2>/dev/null || unresolved+=("pkg-config:$m")
done
for h in armadillo boost/math/special_functions.hpp cereal/cereal.hpp rapidjson/document.h; do
  [ -e "/usr/include/$h" ] || unresolved+=("header:$h")
done
for t in cmake ninja ccache xmllint python3; do
  command -v "$t" >/dev/null || unresolved+=("program:$t")
done
[ -e /usr/lib/x86_64-linux-gnu/qt5/plugins/sqldrivers/libqsqlite.so ] || \
  ls /usr/lib/*/qt5/plugins/sqldrivers/libqsqlite.so >/dev/null 2>&1 || unresolved+=("Qt SQLite driver")
/usr/bin/python3 -c "import scipy.signal" 2>/dev/null || unresolved+=("python3 module scipy")
if [ ${#unresolved[@]} -gt 0 ]; then
  echo "Missing after install: ${unresolved[*]}" >&2
  exit 1
fi
