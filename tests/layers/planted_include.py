#!/usr/bin/env python3
# The include check over a copy of the tree: clean as it stands, and failing on each planted include
# against the layers, with the circle or the widget file it found named.
# Usage: planted_include.py SCRIPT SRC_FOLDER
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

script, source = sys.argv[1], Path(sys.argv[2])

# (file that gets the include, the include, what the check must say)
PLANTS = [
    ('core/Format.cpp', 'station/Station.h', 'circle among folders: core, station'),
    ('station/Station.cpp', 'runner/TestFrame.h', 'circle among folders:'),
    ('results/RunResults.cpp', 'results/ui/HistoryForm.h', 'includes the widget file results/ui/HistoryForm.h'),
]


def check(tree):
    run = subprocess.run([sys.executable, script, str(tree)], capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout


failures = []
with tempfile.TemporaryDirectory() as temp:
    tree = Path(temp) / 'src'
    shutil.copytree(source, tree)
    code, output = check(tree)
    if code != 0:
        failures.append(f'the tree as it stands fails:\n{output}')
    for into, include, expected in PLANTS:
        target = tree / into
        original = target.read_text(encoding='utf-8')
        target.write_text(f'#include "{include}"\n' + original, encoding='utf-8')
        code, output = check(tree)
        target.write_text(original, encoding='utf-8')
        if code == 0 or expected not in output:
            failures.append(f'{include} planted in {into} was not found as "{expected}":\n{output}')

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
