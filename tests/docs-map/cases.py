#!/usr/bin/env python3
"""Runs tests/check-docs-map.py on the small tree beside this file (tree/),
as it is and with one fault put in for each case, and checks that the
check passes the tree as it is and names each fault."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK = HERE.parent / "check-docs-map.py"
MAP = "docs/architecture.md"
GOLINE = "src/grkind/goline.cpp"
WARNING_ROW = "| 1 `DL_WARNING` | Warning | src/dialogs/dlmess.cpp | `dlmess_initialise_warning_dialog` |\n"

# Names goline.cpp mentions without defining them, and how.
NOT_DEFINED = {
    "goline_called_only": "only called",
    "goline_declared_only": "only declared",
    "goline_in_comment": "in a comment",
    "gopie_in_string": "in a string",
    "goline_member": "defined in a class",
    "goline_untyped": "without a return type",
}

# A case: what it puts in (file, text, its replacement; each text found once)
# and the lines the check must print, each its own start (none: it passes).
CASES = [("the tree as it is", [], [])] + [
    (f"a function {how}", [(MAP, "`goline_draw_graph`", f"`{name}`")], [f"{GOLINE} holds no definition of {name}"])
    for name, how in NOT_DEFINED.items()
] + [
    ("a handler the dispatcher only calls", [(MAP, "`st_open`", "`st_fetch`")],
     ["platform/dozdb/dozeng_db.cpp holds no definition of st_fetch"]),
    ("a definition made a declaration", [(GOLINE, "uint64_t *flags)  // a comment\n{", "uint64_t *flags);\n{")],
     [f"{GOLINE} holds no definition of gopie_draw_graph"]),
    ("a function the named file lacks", [(MAP, "goline.cpp | `gopie_draw_graph`", "goline.cpp | `gopie_draw`")],
     [f"{GOLINE} holds no definition of gopie_draw"]),
    # The numbers and names of the enum tables.
    ("a wrong kind number", [(MAP, "| 1 `GK_SCATTER`", "| 2 `GK_SCATTER`")],
     ["2 `GK_SCATTER`: GoKind has GK_SCATTER = 1 (src/grobj/gomain.h)"]),
    ("a kind name that is no GoKind", [(MAP, "| 1 `GK_SCATTER`", "| 1 `GK_SCATER`")],
     ["1 `GK_SCATER`: GK_SCATER is no GoKind (src/grobj/gomain.h)",
      "GoKind's GK_SCATTER = 1 (src/grobj/gomain.h) has no row"]),
    ("a kind without its row", [(MAP, "| 2 `GK_PIE` | Pie | src/grkind/goline.cpp | `gopie_draw_graph` |\n", "")],
     ["GoKind's GK_PIE = 2 (src/grobj/gomain.h) has no row"]),
    ("a kind's number not plain", [("src/grobj/gomain.h", "GK_PIE = 2", "GK_PIE = GK_SCATTER + 1")],
     ["2 `GK_PIE`: GoKind's GK_PIE has no plain number (src/grobj/gomain.h)"]),
    ("a wrong dialog number", [(MAP, "| 1 `DL_WARNING`", "| 0 `DL_WARNING`")],
     ["0 `DL_WARNING`: DlDialog has DL_WARNING = 1 (src/dialogs/dlmain.h)"]),
    ("a dialog's second row", [(MAP, WARNING_ROW, WARNING_ROW + WARNING_ROW)],
     ["1 `DL_WARNING`: DL_WARNING has two rows"]),
    ("a dialog number without its name", [(MAP, "| 1 `DL_WARNING`", "| 1 DL_WARNING")],
     ["not a number and a DlDialog name: 1 DL_WARNING",
      "DlDialog's DL_WARNING = 1 (src/dialogs/dlmain.h) has no row"]),
    ("the enum gone", [("src/dialogs/dlmain.h", "enum DlDialog", "enum DlDialogs")],
     ["no header under src/ defines enum DlDialog"]),
    # Files, folders, tables and cells.
    ("a file missing", [(MAP, "| src/dialogs/dlmess.cpp | `dlmess_initialise_error_dialog`",
                         "| src/dialogs/dlmsg.cpp | `dlmess_initialise_error_dialog`")],
     ["file missing: src/dialogs/dlmsg.cpp"]),
    ("a module folder missing", [(MAP, "| src/grkind | the graph kinds", "| src/grkinds | the graph kinds")],
     ["folder missing: src/grkinds"]),
    ("a device file missing", [(MAP, "gxinit.cpp, gxdraw.cpp", "gxinit.cpp, gxdraw.cpp, gxbits.cpp")],
     ["file missing: src/drivers/x11/gxbits.cpp"]),
    ("a table's heading changed", [(MAP, "| statement | handler | file |", "| statement | function | file |")],
     ['no table headed "statement | handler | file"']),
    ("a cell past 40 words", [(MAP, "| the graph kinds |", "| the graph kinds" + " and more" * 19 + " |")],
     ["a cell of 41 words: the graph kinds and more"]),
]


def run(name, edits, expected, work):
    tree = work / name.replace(" ", "_")
    shutil.copytree(HERE / "tree", tree)
    for rel, old, new in edits:
        text = (tree / rel).read_text()
        if text.count(old) != 1:
            return f"the case's text is not once in {rel}: {old!r}"
        (tree / rel).write_text(text.replace(old, new))
    done = subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)
    lines = done.stdout.splitlines()
    wanted = ["docs/architecture.md: " + e for e in expected]
    if (done.returncode != (1 if expected else 0) or done.stderr or len(lines) != len(wanted)
            or not all(line.startswith(w) for line, w in zip(lines, wanted))):
        return f"wanted {wanted}, got exit {done.returncode}, {lines} {done.stderr}"
    return None


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, edits, expected in CASES:
            fault = run(name, edits, expected, Path(work))
            print(f"{'FAIL' if fault else 'ok'}: {name}" + (f": {fault}" if fault else ""))
            failed += fault is not None
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
