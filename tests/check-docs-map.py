#!/usr/bin/env python3
"""Holds docs/architecture.md to the tree: every module folder of its table
exists, every file its find-it tables name exists and holds the function or
handler named beside it, and no cell of its tables runs past 40 words."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
text = (root / "docs/architecture.md").read_text()
faults = []


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def defines(path, name):
    try:
        body = path.read_text(errors="replace")
    except OSError:
        return False
    return re.search(r"\b" + re.escape(name) + r"\s*\(", body) is not None


rows = 0
for line in text.splitlines():
    if not line.startswith("|") or line.startswith("|---"):
        continue
    c = cells(line)
    for cell in c:
        if len(cell.split()) > 40:
            faults.append(f"a cell of {len(cell.split())} words: {cell[:60]}...")
    paths = [x for x in c if re.fullmatch(r"(src|platform)/[\w/<>.-]+", x)]
    funcs = [x.strip("`") for x in c if re.fullmatch(r"`[A-Za-z_]\w*`", x)]
    if c[0].startswith(("src/", "platform/")) and len(c) == 3:  # a module row
        rows += 1
        folder = c[0]
        if "<" not in folder and not (root / folder).is_dir():
            faults.append(f"module folder missing: {folder}")
        continue
    if len(c) == 3 and paths and not funcs and c[1].startswith("src/"):  # a device row
        for f in c[2].split(","):
            if not (root / c[1] / f.strip()).is_file():
                faults.append(f"device file missing: {c[1]}/{f.strip()}")
        rows += 1
        continue
    if paths and funcs:
        rows += 1
        path = root / paths[0]
        if not path.is_file():
            faults.append(f"file missing: {paths[0]}")
        elif not defines(path, funcs[-1]):
            faults.append(f"{paths[0]} holds no {funcs[-1]}")

if rows < 100:
    faults.append(f"only {rows} rows of the map were read: the tables' shape changed")
for f in faults:
    print("docs/architecture.md:", f)
sys.exit(1 if faults else 0)
