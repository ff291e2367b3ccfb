#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang lld
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5serialport5-dev libqt5svg5-dev
  libqwt-qt5-dev libqt5opengl5-dev libquazip1-qt5-dev libarmadillo-dev libboost-dev libboost-math-dev
  libcereal-dev rapidjson-dev libssl-dev libfftw3-dev libbenchmark-dev
  libxml2-utils xvfb xauth python3-scipy python3-shapely sqlite3
  tftp-hpa tftpd-hpa
  srecord flashrom
  poppler-utils
  xdg-utils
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
  # The stock TFTP server is only run in the foreground by a benchmark. Its
  # daemon would hold UDP port 69, which the program's own TFTP server needs.
  if [[ " ${missing[*]} " == *" tftpd-hpa "* ]] && [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now tftpd-hpa >/dev/null 2>&1 ||
      echo "Could not stop the tftpd-hpa service; it holds UDP port 69" >&2
  fi
fi

# Everything the build asks for must resolve; name what does not, with the
# Debian package that provides it.
declare -A PACKAGE_OF=(
  [Qt5Core]=qtbase5-dev [Qt5Gui]=qtbase5-dev [Qt5Widgets]=qtbase5-dev [Qt5Sql]=qtbase5-dev
  [Qt5Network]=qtbase5-dev [Qt5Xml]=qtbase5-dev [Qt5Concurrent]=qtbase5-dev [Qt5Test]=qtbase5-dev
  [Qt5PrintSupport]=qtbase5-dev [Qt5OpenGL]=libqt5opengl5-dev [Qt5SerialPort]=libqt5serialport5-dev
  [Qt5Svg]=libqt5svg5-dev [Qt5Qwt6]=libqwt-qt5-dev [quazip1-qt5]=libquazip1-qt5-dev [zlib]=zlib1g-dev
  [fftw3f]=libfftw3-dev [libcrypto]=libssl-dev [benchmark]=libbenchmark-dev
  [QuaZip-Qt5]=libquazip1-qt5-dev [Armadillo]=libarmadillo-dev [Boost]=libboost-dev [OpenSSL]=libssl-dev
  [Qt5]="qtbase5-dev libqt5serialport5-dev libqt5svg5-dev"
)
name_package() { echo "${PACKAGE_OF[$1]:-a package that provides $1}"; }

unresolved=()
# pkg-config modules the build names, and every module they require in turn
# (read from the .pc files, so that a present module with a missing
# requirement names the requirement).
pc_dirs="${PKG_CONFIG_LIBDIR:-$(pkg-config --variable pc_path pkg-config 2>/dev/null)}"
[ -n "${PKG_CONFIG_PATH:-}" ] && pc_dirs="$PKG_CONFIG_PATH:$pc_dirs"
pc_file() {
  local d
  IFS=: read -ra dirs <<< "$pc_dirs"
  for d in "${dirs[@]}"; do
    [ -f "$d/$1.pc" ] && { echo "$d/$1.pc"; return 0; }
  done
  return 1
}
declare -A seen=()
queue=(Qt5Core Qt5Gui Qt5Widgets Qt5Sql Qt5Network Qt5SerialPort Qt5Xml Qt5Svg Qt5Concurrent Qt5Test
       Qt5Qwt6 quazip1-qt5 fftw3f libcrypto benchmark)
while [ ${#queue[@]} -gt 0 ]; do
  m="${queue[0]}"; queue=("${queue[@]:1}")
  [ -n "${seen[$m]:-}" ] && continue
  seen[$m]=1
  if ! pc=$(pc_file "$m"); then
    unresolved+=("pkg-config module $m (install $(name_package "$m"))")
    continue
  fi
  # "Requires: a >= 1, b c" -> a b c
  for req in $(sed -n 's/^Requires:[[:space:]]*//p' "$pc" | sed 's/[<>=!]=*[[:space:]]*[^,[:space:]]*//g; s/,/ /g'); do
    queue+=("$req")
  done
done

# CMake packages: configure a probe project with the build's own find calls.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cat > "$probe/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(depsprobe CXX)
include("$here/cmake/HalcyraDeps.cmake")
CMAKE
if command -v cmake >/dev/null && ! cmake -S "$probe" -B "$probe/build" >"$probe/log" 2>&1; then
  found_cause=0
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    found_cause=1
    case " ${unresolved[*]} " in *" $pkg "*) continue ;; esac
    unresolved+=("CMake: $pkg (install $(name_package "$pkg"))")
  done < <(sed -n -e 's/.*provided by "\([^"]*\)".*/\1/p' \
                  -e 's/.*Could NOT find \([A-Za-z0-9_-]*\).*/\1/p' \
                  -e "s/.*Package '\([^']*\)',* .*not found.*/\1/p" \
                  -e "s/.*No package '\([^']*\)' found.*/\1/p" "$probe/log" | sort -u)
  [ $found_cause -eq 0 ] && unresolved+=("CMake configuration: $(grep -m1 -i -A2 'error' "$probe/log" | tr '\n' ' ')")
fi

for h in armadillo boost/math/special_functions.hpp cereal/cereal.hpp rapidjson/document.h; do
  [ -e "/usr/include/$h" ] || unresolved+=("header $h")
done
for t in cmake ninja ccache clang++ xmllint python3 xvfb-run; do
  command -v "$t" >/dev/null || unresolved+=("program $t")
done
[ -x /usr/bin/tftp ] || unresolved+=("program /usr/bin/tftp (install tftp-hpa)")
[ -x /usr/sbin/in.tftpd ] || unresolved+=("program /usr/sbin/in.tftpd (install tftpd-hpa)")
[ -x /usr/bin/srec_cat ] || unresolved+=("program /usr/bin/srec_cat (install srecord)")
[ -x /usr/sbin/flashrom ] || unresolved+=("program /usr/sbin/flashrom (install flashrom)")
[ -x /usr/bin/sqlite3 ] || unresolved+=("program /usr/bin/sqlite3 (install sqlite3)")
# The desktop's launcher, through which the program opens its manual and web pages.
[ -x /usr/bin/xdg-open ] || unresolved+=("program /usr/bin/xdg-open (install xdg-utils)")
for t in pdftotext pdfimages pdfinfo; do
  [ -x "/usr/bin/$t" ] || unresolved+=("program /usr/bin/$t (install poppler-utils)")
done
[ -e /usr/lib/x86_64-linux-gnu/qt5/plugins/sqldrivers/libqsqlite.so ] || \
  ls /usr/lib/*/qt5/plugins/sqldrivers/libqsqlite.so >/dev/null 2>&1 || \
  unresolved+=("Qt SQLite driver (install libqt5sql5-sqlite)")
/usr/bin/python3 -c "import scipy.signal" 2>/dev/null || unresolved+=("python3 module scipy (install python3-scipy)")
/usr/bin/python3 -c "import shapely.geometry" 2>/dev/null || unresolved+=("python3 module shapely (install python3-shapely)")
if [ ${#unresolved[@]} -gt 0 ]; then
  echo "Missing after install:" >&2
  printf '  %s\n' "${unresolved[@]}" >&2
  exit 1
fi
