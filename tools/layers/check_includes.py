#!/usr/bin/env python3
"""Checks that every include of src/ points down the link order.

A file of library A (a velk_module line of src/CMakeLists.txt: name, folder,
dependencies) may include headers of A itself and of the libraries A links,
directly or through others. Anything else is an include that runs up or
sideways, and the check names each one and fails.

Usage: check_includes.py SOURCE_DIR
"""
import collections
import os
import re
import sys


def main(root):
    cmake = open(os.path.join(root, 'src', 'CMakeLists.txt'), encoding='utf-8').read()
    cmake = re.sub(r'\n\s+(?=velk_)', ' ', cmake)
    deps, folders = {}, {}
    for m in re.finditer(r'velk_module\((\w+)\s+(\S+)((?:\s+\w+)*)\)', cmake):
        deps[m.group(1)] = m.group(3).split()
        folders[m.group(2)] = m.group(1)

    def linked(name, seen=None):
        seen = set() if seen is None else seen
        for d in deps.get(name, []):
            if d not in seen:
                seen.add(d)
                linked(d, seen)
        return seen

    def library(folder):
        best = None
        for f, name in folders.items():
            if (folder == f or folder.startswith(f + '/')) and (best is None or len(f) > len(best[0])):
                best = (f, name)
        return best[1] if best else None

    wrong = collections.defaultdict(list)
    src = os.path.join(root, 'src')
    for dirpath, _, files in os.walk(src):
        folder = os.path.relpath(dirpath, src)
        lib = library(folder)
        if not lib:
            continue
        allowed = linked(lib) | {lib}
        for name in files:
            if not name.endswith(('.cpp', '.h')):
                continue
            text = open(os.path.join(dirpath, name), encoding='utf-8', errors='replace').read()
            for inc in re.findall(r'^#include "([^"]+)"', text, re.M):
                target = library(os.path.dirname(inc))
                if target and target not in allowed:
                    wrong[(lib, target)].append(f'{folder}/{name} includes {inc}')
    for (lib, target), places in sorted(wrong.items()):
        print(f'{lib} does not link {target}:')
        for p in places:
            print(f'  {p}')
    return 1 if wrong else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
