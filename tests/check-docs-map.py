#!/usr/bin/env python3
"""Holds docs/architecture.md to the tree. Its tables are read by their
headings (TABLES): every folder and file they name exists, every function or
handler named beside a file is defined in it (a definition at file scope, not
a call or a declaration), the graph kinds' and the dialogs' numbers and names
are those of their enums, each enumerator once, and no cell of any table
runs past 40 words.

Usage: check-docs-map.py [ROOT]; prints each fault and exits 1 if any."""
import re
import sys
from pathlib import Path

# The tables the check reads, by heading, and what each column holds:
# "folder" a folder (one with <...> in it names a kind of folder), "files"
# files of the row's folder, "file" a file, "function" a function the file
# defines, "enum" a number and the enumerator it names (the column, the enum,
# and the enumerators that are no row: a count of the others).
TABLES = {
    ("folder", "what", "depends on"): {"folder": 0},
    ("kind", "name", "file", "draw function"): {"enum": (0, "GoKind", {"GK_KINDS"}), "file": 2, "function": 3},
    ("dialog", "title", "file", "initialiser"): {"enum": (0, "DlDialog", set()), "file": 2, "function": 3},
    ("statement", "handler", "file"): {"file": 2, "function": 1},
    ("protocol", "folder", "files"): {"folder": 1, "files": 2},
}
MAX_WORDS = 40
PATH = re.compile(r"(src|platform)/[\w/<>.-]+")
NAME = re.compile(r"`([A-Za-z_]\w*)`")
ENUM_ROW = re.compile(r"(\d+) `([A-Za-z_]\w*)`")

# Comments, string and character literals (raw ones too) and preprocessor
# lines: blanked before the code is read, so that a name or a brace in them
# counts for nothing.
NOT_CODE = re.compile(
    r"//[^\n]*|/\*.*?\*/|R\"([^(\s]*)\(.*?\)\1\"|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'"
    r"|^[ \t]*#(?:\\\n|[^\n])*",
    re.S | re.M,
)
# What may stand before a defined function's name: a return type (with
# `static`, `inline`, qualifiers, a template head or attributes), the
# declarator's `*` or `&` after it.
RETURN_TYPE = re.compile(
    r"(?:template\s*<[^;{}]*>\s*)?(?:(?:\[\[[^\]]*\]\]|__attribute__\s*\(\([^;{}]*?\)\))\s*)*"
    r"(?:[A-Za-z_][\w:]*(?:\s*<[^;{}]*>)?[\s*&]+)+"
)
# Between a definition's parameter list and its body.
TRAILER = re.compile(r"(?:\s|const\b|noexcept\b(?:\s*\([^)]*\))?|override\b|final\b|&|->[^;{]*)*\{")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def code_of(text):
    """The text with what is not code blanked, newlines kept."""
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group()), text)


def nested(code):
    """For each character, whether it lies below file scope: inside braces
    other than those of namespaces and of extern "C" blocks."""
    inside = bytearray(len(code))
    stack = []  # for each open brace, whether it opened a namespace
    others = 0  # open braces that are no namespace's
    start = 0  # where the text before the next brace begins
    for i, ch in enumerate(code):
        inside[i] = others > 0
        if ch == "{":
            head = code[start:i]
            ns = re.fullmatch(r"\s*(?:(?:inline\s+)?namespace\b[\w:\s]*|extern\s*)", head) is not None
            stack.append(ns)
            others += not ns
            start = i + 1
        elif ch == "}":
            if stack and not stack.pop():
                others -= 1
            start = i + 1
        elif ch == ";":
            start = i + 1
    return inside


def closing_paren(code, at):
    """The index after the parenthesis that closes the one at `at`, or -1."""
    depth = 0
    for i in range(at, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        elif code[i] == ";":
            return -1
    return -1


def defines(code, inside, name):
    """Whether the code defines a function `name` at file scope: a return
    type before the name, a parameter list, and the body's brace after it
    (on the same line or a later one)."""
    for m in re.finditer(r"\b" + re.escape(name) + r"\s*(?:<[^;{}()]*>\s*)?\(", code):
        if inside[m.start()]:
            continue
        begin = max(code.rfind(c, 0, m.start()) for c in ";{}") + 1
        if not RETURN_TYPE.fullmatch(code[begin : m.start()].lstrip()):
            continue
        end = closing_paren(code, m.end() - 1)
        if end > 0 and TRAILER.match(code, end):
            return True
    return False


class Tree:
    def __init__(self, root):
        self.root = root
        self.codes = {}
        self.enums = {}

    def code(self, rel):
        if rel not in self.codes:
            code = code_of((self.root / rel).read_text(errors="replace"))
            self.codes[rel] = (code, nested(code))
        return self.codes[rel]

    def enum(self, name):
        """The enumerators of enum `name` ({name: value}, a value None where
        it is no plain number) and the header defining it, from src/."""
        if name not in self.enums:
            found = ({}, None)
            pattern = re.compile(r"\benum\s+(?:class\s+|struct\s+)?" + name + r"\b[^;{]*\{([^}]*)\}")
            for header in sorted((self.root / "src").rglob("*.h")):
                m = pattern.search(code_of(header.read_text(errors="replace")))
                if m:
                    found = (enumerators(m.group(1)), header.relative_to(self.root))
                    break
            self.enums[name] = found
        return self.enums[name]


def enumerators(body):
    values, last = {}, -1
    for item in filter(None, (x.strip() for x in body.split(","))):
        m = re.fullmatch(r"([A-Za-z_]\w*)\s*(?:=\s*(.+))?", item, re.S)
        if not m:
            continue
        if m.group(2) is None:
            value = None if last is None else last + 1
        elif re.fullmatch(r"\d+|0[xX][0-9a-fA-F]+", m.group(2).strip()):
            value = int(m.group(2).strip(), 0)
        else:
            value = values.get(m.group(2).strip())
        values[m.group(1)] = last = value
    return values


def check_folder(tree, row, cols, faults):
    folder = row[cols["folder"]]
    if not PATH.fullmatch(folder):
        faults.append(f"no folder in the row: {' | '.join(row)[:60]}")
    elif "<" not in folder and not (tree.root / folder).is_dir():
        faults.append(f"folder missing: {folder}")
    elif "files" in cols:
        for f in (x.strip() for x in row[cols["files"]].split(",")):
            if not (tree.root / folder / f).is_file():
                faults.append(f"file missing: {folder}/{f}")


def check_number(tree, row, cols, faults, seen):
    """The row's number and enumerator against the enum; `seen` gathers the
    names of each enum's rows."""
    column, enum = cols["enum"][:2]
    cell, m = row[column], ENUM_ROW.fullmatch(row[column])
    values, header = tree.enum(enum)
    if not m:
        faults.append(f"not a number and a {enum} name: {cell}")
        return
    number, name = int(m.group(1)), m.group(2)
    names = seen.setdefault(enum, set())
    if header is None:  # said once, after the tables
        pass
    elif name not in values:
        faults.append(f"{cell}: {name} is no {enum} ({header})")
    elif values[name] is None:
        faults.append(f"{cell}: {enum}'s {name} has no plain number ({header})")
    elif values[name] != number:
        faults.append(f"{cell}: {enum} has {name} = {values[name]} ({header})")
    elif name in names:
        faults.append(f"{cell}: {name} has two rows")
    names.add(name)


def check_function(tree, row, cols, faults):
    path, name = row[cols["file"]], NAME.fullmatch(row[cols["function"]])
    if not PATH.fullmatch(path) or not name:
        faults.append(f"no file and function in the row: {' | '.join(row)[:60]}")
    elif not (tree.root / path).is_file():
        faults.append(f"file missing: {path}")
    elif not defines(*tree.code(path), name.group(1)):
        faults.append(f"{path} holds no definition of {name.group(1)}")


def check_row(tree, row, cols, faults, seen):
    """Checks one row of a table whose columns `cols` describes."""
    if len(row) <= max(x if isinstance(x, int) else x[0] for x in cols.values()):
        faults.append(f"a row of too few cells: {' | '.join(row)[:60]}")
        return
    if "folder" in cols:
        check_folder(tree, row, cols, faults)
    if "enum" in cols:
        check_number(tree, row, cols, faults, seen)
    if "file" in cols:
        check_function(tree, row, cols, faults)


def check(root):
    tree = Tree(root)
    lines = (root / "docs/architecture.md").read_text().splitlines()
    faults, seen, read = [], {}, set()
    cols = None
    for i, line in enumerate(lines):
        if not line.startswith("|"):
            cols = None
            continue
        c = cells(line)
        for cell in c:
            if len(cell.split()) > MAX_WORDS:
                faults.append(f"a cell of {len(cell.split())} words: {cell[:60]}...")
        if i + 1 < len(lines) and lines[i + 1].startswith("|---"):  # a heading
            cols = TABLES.get(tuple(c))
            if cols is not None:
                read.add(tuple(c))
        elif cols is not None and not line.startswith("|---"):
            check_row(tree, c, cols, faults, seen)
    for heading in TABLES:
        if heading not in read:
            faults.append(f"no table headed \"{' | '.join(heading)}\"")
    for _, enum, no_rows in (s["enum"] for s in TABLES.values() if "enum" in s):
        values, header = tree.enum(enum)
        if header is None:
            faults.append(f"no header under src/ defines enum {enum}")
        for n in values:
            if n not in seen.get(enum, set()) and n not in no_rows:
                faults.append(f"{enum}'s {n} = {values[n]} ({header}) has no row")
    return faults


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    faults = check(root)
    for f in faults:
        print("docs/architecture.md:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
