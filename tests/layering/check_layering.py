#!/usr/bin/env python3
"""Checks that every #include "..." in the source folders points down the layer order.

Run from anywhere: check_layering.py [--root DIR]. Prints one line per include against the
order, "file:line: includes path (layer may not include layer)", and exits 1 when there is one.
"""
import argparse
import os
import re
import sys

# The allowed directions. A file belongs to the layer with the longest prefix matching its
# path; it may include files of its own layer and of the layers listed. Includes that name
# no layer here (system headers, generated files, test support) are not checked.
ALLOWED = {
    "platform": [],
    "base": ["platform"],
    "engine": ["base", "platform"],
    "firmware": ["engine", "base", "platform"],
    "desktop": ["firmware", "engine", "base", "platform"],
    "plugins": [],
    "data/generator": ["platform"],
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    best = None
    for layer in ALLOWED:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def may_include(source_layer, target_layer):
    if source_layer == target_layer:
        return True
    return target_layer in ALLOWED[source_layer]


def check(root):
    problems = []
    tops = sorted({layer.split("/")[0] for layer in ALLOWED})
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                source_layer = layer_of(rel)
                if source_layer is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if os.path.exists(os.path.join(folder, target)):
                            target = os.path.relpath(os.path.join(folder, target), root).replace(os.sep, "/")
                        target_layer = layer_of(target)
                        if target_layer is None or may_include(source_layer, target_layer):
                            continue
                        problems.append("%s:%d: includes %s (%s may not include %s)"
                                        % (rel, number, match.group(1), source_layer, target_layer))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
    args = parser.parse_args()
    problems = check(args.root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
