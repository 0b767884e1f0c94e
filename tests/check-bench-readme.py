#!/usr/bin/env python3
"""Holds bench/README.md to the tree: every benchmark program built under
bench/ has a row in its table, every row's program, run-all.sh name, results
file and notes file exist, every figure a row quotes stands in its results
file, a figure measured at a load average of 4 or more says "(high load)",
and no cell of its tables runs past 40 words."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
readme = root / "bench/README.md"
faults = []
HIGH = "(high load)"


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def programs():
    """folder/target of every add_executable under bench/."""
    found = set()
    for cm in sorted((root / "bench").glob("*/CMakeLists.txt")):
        for name in re.findall(r"add_executable\(\s*(\w+)", cm.read_text()):
            found.add(f"{cm.parent.name}/{name}")
    return found


def run_all():
    """name -> (program, arguments less --out) of bench/run-all.sh's list."""
    text = (root / "bench/run-all.sh").read_text()
    entries = {}
    for name, program, args in re.findall(r'^\s*"(\w+)\|([\w/]+)\|([^"]*)"', text, re.M):
        args = re.sub(r"--out\s+\S+\s*", "", args).strip()
        entries[name] = (program, args)
    return entries


def numbers(text):
    """The figures of a text: decimals and ratios written as 1.5x or 3x."""
    found = set(re.findall(r"(?<![\w.])(\d+\.\d+)(?![\d.])", text))
    found |= set(re.findall(r"(?<![\w.])(\d+(?:\.\d+)?)x\b", text))
    return found


def loads(measured):
    """The load averages a 'when' cell gives after the word 'load'."""
    m = re.search(r"\bload\b(.*)", measured)
    return [float(v) for v in re.findall(r"\d+(?:\.\d+)?", m.group(1))] if m else []


lines = readme.read_text().splitlines()
for line in lines:
    if line.startswith("|") and not line.startswith("|---"):
        for cell in cells(line):
            if len(cell.split()) > 40:
                faults.append(f"a cell of {len(cell.split())} words: {cell[:60]}...")

header = None
rows = []
for line in lines:
    if not line.startswith("|") or line.startswith("|---"):
        if rows:
            break
        header = None if not line.startswith("|") else header
        continue
    c = cells(line)
    if header is None:
        if c and c[0] == "target":
            header = c
        continue
    rows.append(dict(zip(header, c)))

need = ["target", "command", "compared with", "aim", "latest figure", "measured", "results", "notes"]
if header is None or any(n not in header for n in need):
    faults.append(f"no table headed {' | '.join(need)}")
    rows = []

built = programs()
ran = run_all()
targets_seen, run_all_seen = set(), set()
for r in rows:
    target = r["target"].strip("`")
    targets_seen.add(target)
    cmd = re.match(r"`([\w/]+)\s*([^`]*)`", r["command"])
    if not cmd:
        faults.append(f"{target}: no `folder/program arguments` in its command")
        continue
    program, args = cmd.group(1), cmd.group(2).strip()
    if program not in built:
        faults.append(f"{target}: {program} is built by no bench/*/CMakeLists.txt")
    if program.split("/")[-1] != target:
        faults.append(f"{target}: its command runs {program}")
    name = re.search(r"run-all\.sh\s+`?(\w+)`?", r["command"])
    if name:
        run_all_seen.add(name.group(1))
        if name.group(1) not in ran:
            faults.append(f"{target}: bench/run-all.sh has no {name.group(1)}")
        elif ran[name.group(1)] != (program, args):
            faults.append(f"{target}: bench/run-all.sh runs {name.group(1)} as {' '.join(ran[name.group(1)])}")
    files = re.findall(r"bench/[\w/.-]+\.txt", r["results"])
    if not files:
        faults.append(f"{target}: no results file named")
    text = ""
    for f in files:
        if not (root / f).is_file():
            faults.append(f"{target}: results file {f} does not exist")
        else:
            text += (root / f).read_text(errors="replace")
    for f in re.findall(r"bench/[\w/.-]+\.md", r["notes"]):
        if not (root / f).is_file():
            faults.append(f"{target}: notes file {f} does not exist")
    if text:
        held = set(re.findall(r"\d+(?:\.\d+)?", text))
        for n in sorted(numbers(r["latest figure"]) - held):
            faults.append(f"{target}: figure {n} is not in {', '.join(files)}")
    if not re.search(r"\b20\d\d-\d\d-\d\d\b", r["measured"]):
        faults.append(f"{target}: no date in '{r['measured']}'")
    load = loads(r["measured"])
    if load and max(load) >= 4 and HIGH not in r["latest figure"]:
        faults.append(f"{target}: measured at load {max(load)} but not marked {HIGH}")
    if load and max(load) < 4 and HIGH in r["latest figure"]:
        faults.append(f"{target}: marked {HIGH} at load {max(load)}")
    if not load and "load" not in r["measured"]:
        faults.append(f"{target}: no load average in '{r['measured']}'")

for p in sorted(built):
    if p.split("/")[-1] not in targets_seen:
        faults.append(f"no row for {p}")
for name in sorted(set(ran) - run_all_seen):
    faults.append(f"no row runs bench/run-all.sh's {name}")
for f in faults:
    print("bench/README.md:", f)
sys.exit(1 if faults else 0)
