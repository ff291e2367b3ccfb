#!/usr/bin/env python3
"""Runs scripts/check_layers.py over small source trees written for each case and
checks its verdict: which includes it lets pass and which it names as breaking the
layer or area order.

    check_layers_cases.py PATH_TO_CHECK_LAYERS_PY
"""
import os
import subprocess
import sys
import tempfile

checker = os.path.abspath(sys.argv[1])

ARCHITECTURE = """# Tree

Layer order: lib/pxa < lib/pxl < gui/common < app

- lib/pxa areas: core < link
- lib/pxl areas: core < sync
"""

# Headers every case tree holds.
FILES = ['lib/pxa/core/bytes.h', 'lib/pxa/link/header.h', 'lib/pxl/core/types.h',
         'lib/pxl/sync/syncmanagerbase.h', 'gui/common/core/style.h', 'app/startup.h']

# (name, file that includes, include line, expected to pass, text the verdict names)
CASES = [
    ('quoted down a layer', 'lib/pxl/sync/a.cpp', '#include "pxa/link/header.h"', True, None),
    ('angle down a layer', 'lib/pxl/sync/a.cpp', '#include <pxa/link/header.h>', True, None),
    ('angle down an area', 'lib/pxa/link/a.cpp', '#include <pxa/core/bytes.h>', True, None),
    ('angle Qt header', 'lib/pxa/core/a.cpp', '#include <QString>', True, None),
    ('angle standard header', 'lib/pxa/core/a.cpp', '#include <vector>', True, None),
    ('angle other package', 'lib/pxa/core/a.cpp', '#include <openssl/evp.h>', True, None),
    ('quoted up a layer', 'lib/pxa/link/a.cpp', '#include "pxl/sync/syncmanagerbase.h"', False,
     'reaches up from lib/pxa to lib/pxl'),
    ('angle up a layer', 'lib/pxa/link/a.cpp', '#include <pxl/sync/syncmanagerbase.h>', False,
     'lib/pxa/link/a.cpp:1: <pxl/sync/syncmanagerbase.h> reaches up from lib/pxa to lib/pxl'),
    ('angle up a layer, spaces', 'lib/pxa/link/a.cpp', '  #  include   < pxl/sync/syncmanagerbase.h >', False,
     'reaches up from lib/pxa to lib/pxl'),
    ('angle up an area', 'lib/pxa/core/a.cpp', '#include <pxa/link/header.h>', False,
     'reaches up from area core to link'),
    ('angle from library into a window layer', 'lib/pxl/core/a.cpp', '#include <common/core/style.h>', False,
     'reaches up from lib/pxl to gui/common'),
    ('angle project header that does not exist', 'lib/pxl/core/a.cpp', '#include <pxa/link/missing.h>', False,
     'names no file of the project'),
    ('angle app header from app', 'app/main.cpp', '#include <startup.h>', True, None),
    ('angle own area', 'lib/pxl/core/a.cpp', '#include <pxl/core/types.h>', True, None),
]


def run_case(name, source, line, passes, text):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'docs'))
        with open(os.path.join(root, 'docs', 'architecture.md'), 'w') as f:
            f.write(ARCHITECTURE)
        for rel in FILES + [source]:
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(line + '\n' if rel == source else '#pragma once\n')
        run = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
        problems = []
        if (run.returncode == 0) != passes:
            problems.append('expected %s, exit code %d' % ('a pass' if passes else 'a failure', run.returncode))
        if text is not None and text not in run.stdout:
            problems.append('verdict does not say "%s"' % text)
        if problems:
            print('FAIL %s: %s\n%s' % (name, '; '.join(problems), run.stdout + run.stderr))
            return False
        print('ok   %s' % name)
        return True


failed = [c[0] for c in CASES if not run_case(*c)]
if failed:
    print('%d of %d case(s) failed' % (len(failed), len(CASES)))
    sys.exit(1)
print('all %d cases pass' % len(CASES))
