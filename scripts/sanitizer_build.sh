# Sourced by the sanitizer scripts: configures a build folder with one
# sanitizer option switched on and builds one target in it.
# Usage: sanitizer_build <build folder> <cmake option> <target>
sanitizer_build() {
  local build="$1" option="$2" target="$3"
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DHALCYRA_UNITY="${HALCYRA_UNITY:-ON}" \
    -DHALCYRA_BUILD_BENCH=OFF \
    -D"$option"=ON
  cmake --build "$build" -j "${HALCYRA_JOBS:-$(nproc)}" --target "$target"
}
