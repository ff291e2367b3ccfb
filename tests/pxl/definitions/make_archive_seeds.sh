#!/usr/bin/env bash
# Writes the definition archive seeds of fuzz_pxl_speakerarchive (the folder
# fuzz_speakerarchive beside this script) from the readable definition
# sources in tests/support/dsdsources with the program's own builder
# (--dsdgen): kv.demo.hysd (the README's demo definition) and kv.full.hysd
# (two measurements, a system of every category, beam systems of two DSP
# types, a second cluster setup, filter-set rules), and a copy of each whose
# entries are stored without compression (*.stored.hysd). The scenario fuzz
# target installs kv.demo and kv.full: after a change here, rewrite the
# scenario seeds too (see tests/pxl/scenario/tst_scenarioseeds.cpp).
#   bash tests/pxl/definitions/make_archive_seeds.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
exe="$(realpath -e "${1:-$root/build}/app/halcyra")"
seeds="$here/fuzz_speakerarchive"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/dsd_forge"
for name in kv.demo kv.full; do
  (cd "$work" && SPEAKERLIBDIR="$root/tests/support/dsdsources" QT_QPA_PLATFORM=offscreen \
     "$exe" --dsdgen "dsd_forge/$name")
  cp "$work/$name.hysd" "$seeds/$name.hysd"
  /usr/bin/python3 - "$seeds/$name.hysd" "$seeds/$name.stored.hysd" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as target:
    for info in source.infolist():
        entry = zipfile.ZipInfo(info.filename, date_time=info.date_time)
        entry.compress_type = zipfile.ZIP_STORED
        target.writestr(entry, source.read(info))
PY
done
