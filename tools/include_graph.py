#!/usr/bin/env python3
"""Checks the include graph of src/: tools/include_graph.py [SRC_DIR]

Two rules keep the layers apart:
- no cycle among the headers of src/ (a header that, through the project headers it
  includes, comes back to itself);
- no file of src/model, src/decode, src/source or src/io includes a printer, directly or
  through the headers it includes: a header of src/print, or a header of src/report
  other than ifo_main.hpp (the information file's handle and its tables, which the
  views read).

Project includes are the quoted ones written from src/ ("io/output.hpp"). Prints each
fault on a line of its own and exits 1 when there is one, 0 otherwise.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LOWER_LAYERS = ("model", "decode", "source", "io")
# The report's handle of an information file, not one of its printers.
REPORT_NOT_PRINTERS = {"report/ifo_main.hpp"}


def project_includes(src, path):
    text = path.read_text(encoding="utf-8", errors="replace")
    return [name for name in INCLUDE.findall(text) if (src / name).is_file()]


def find_cycles(graph):
    """The cycles a depth-first walk meets, each once, as lists of headers."""
    cycles = []
    seen_cycles = set()
    state = {}  # absent: not reached; 1: on the walk's path; 2: done
    path = []

    def walk(node):
        state[node] = 1
        path.append(node)
        for target in graph.get(node, ()):
            if state.get(target) == 1:
                cycle = path[path.index(target):]
                key = frozenset(cycle)
                if key not in seen_cycles:
                    seen_cycles.add(key)
                    cycles.append(cycle + [target])
            elif target not in state:
                walk(target)
        path.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            walk(node)
    return cycles


def reached(includes, name):
    """Each project header `name` reaches, once, with the header it includes directly on
    the way there."""
    found = {}
    stack = [(target, target) for target in includes.get(name, ())]
    while stack:
        target, through = stack.pop()
        if target in found:
            continue
        found[target] = through
        stack.extend((next_target, through) for next_target in includes.get(target, ()))
    return sorted(found.items())


def is_printer(name):
    layer = name.split("/", 1)[0]
    if layer == "print":
        return True
    return layer == "report" and name not in REPORT_NOT_PRINTERS


def main(argv):
    src = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    if not src.is_dir():
        print(f"include_graph: no folder {src}")
        return 2
    files = sorted(p for p in src.rglob("*") if p.suffix in (".hpp", ".cpp"))
    includes = {p.relative_to(src).as_posix(): project_includes(src, p) for p in files}
    faults = []

    headers = {name: targets for name, targets in includes.items() if name.endswith(".hpp")}
    for cycle in find_cycles(headers):
        faults.append("include cycle: " + " -> ".join(cycle))

    for name, targets in sorted(includes.items()):
        if name.split("/", 1)[0] not in LOWER_LAYERS:
            continue
        for target, through in reached(includes, name):
            if is_printer(target):
                via = f" (through {through})" if through != target else ""
                faults.append(f"{name} includes the printer {target}{via}")

    for fault in faults:
        print(fault)
    if not faults:
        print(f"include graph: {len(files)} files, no cycle, no printer below the printers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
