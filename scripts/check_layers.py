#!/usr/bin/env python3
"""Checks that every library and program of the source tree includes only
headers of itself and of the libraries its link line names.

The linker catches a library that uses another's functions without linking
it (cmake/HsHelpers.cmake, hs_check_links); this catches the include of a
header alone (types, inline functions) that the linker never sees.
Run from anywhere: check_layers.py [source dir]. Exit status 1 on a finding.
"""
import glob
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
skip = ('tests', 'bench', 'build')

owner = {}      # source or header path -> target
links = {}      # target -> targets named on its link lines
for cm in glob.glob(os.path.join(root, '**', 'CMakeLists.txt'), recursive=True):
    rel = os.path.relpath(cm, root)
    if rel.split(os.sep)[0] in skip or rel.startswith('build'):
        continue
    d = os.path.dirname(cm)
    text = re.sub(r'#[^\n]*', '', open(cm, encoding='utf-8').read())
    for m in re.finditer(r'add_(?:library|executable)\(\s*([\w\-]+)([^)]*)\)', text):
        words = m.group(2).split()
        for w in words:
            if re.search(r'\.(cpp|h)$', w):
                owner[os.path.normpath(os.path.join(d, w))] = m.group(1)
        if '${HS_ADMIN_SOURCES}' in words:
            for f in glob.glob(os.path.join(d, '*.cpp')) + glob.glob(os.path.join(d, '*.h')):
                owner[os.path.normpath(f)] = m.group(1)
    for m in re.finditer(r'target_link_libraries\(\s*([\w\-]+)([^)]*)\)', text):
        links.setdefault(m.group(1), set()).update(
            w for w in m.group(2).split() if not w.isupper() and '::' not in w)


def owner_of(path):
    if path in owner:
        return owner[path]
    if path.endswith('.h') and path[:-2] + '.cpp' in owner:
        return owner[path[:-2] + '.cpp']
    # A header listed nowhere belongs to the one target of its folder.
    here = {t for p, t in owner.items() if os.path.dirname(p) == os.path.dirname(path)}
    return here.pop() if len(here) == 1 else None


findings = []
for path, target in sorted(owner.items()):
    if not os.path.exists(path):
        continue
    for n, line in enumerate(open(path, encoding='utf-8', errors='replace'), 1):
        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not m:
            continue
        header = os.path.normpath(os.path.join(root, m.group(1)))
        other = owner_of(header)
        if other and other != target and other not in links.get(target, ()):
            findings.append(f'{os.path.relpath(path, root)}:{n}: {target} includes {m.group(1)} '
                            f'of {other}, which its link line does not name')
for f in findings:
    print(f)
sys.exit(1 if findings else 0)
