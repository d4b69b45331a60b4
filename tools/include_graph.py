#!/usr/bin/env python3
"""The include graph of src/, one unit a node (a header and its source are one
unit, so two units whose sources include each other's headers make a circle).

  python3 tools/include_graph.py [src]          # prints "unit -> units it includes"
  python3 tools/include_graph.py --check [src]  # prints only circles and upward includes

Exits 1 when a circle of units or an include that points up a floor is found.
"""
import os
import re
import sys

# Top to bottom; a unit may include its own floor's units and those below.
FLOORS = [{"cli", "api"}, {"convert", "detect"}, {"tables", "search", "files"}, {"encoding"},
          {"platform"}]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def floor_of(unit):
    folder = unit.split("/")[0]
    return next(i for i, f in enumerate(FLOORS) if folder in f)


def graph(src):
    edges = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            unit = os.path.splitext(os.path.relpath(path, src))[0]
            with open(path, encoding="utf-8") as f:
                found = INCLUDE.findall(f.read())
            targets = edges.setdefault(unit, set())
            for inc in found:
                if os.path.exists(os.path.join(src, inc)):
                    target = os.path.splitext(inc)[0]
                    if target != unit:
                        targets.add(target)
    return edges


def circles(edges):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    edges = graph(src)
    if not check:
        for unit in sorted(edges):
            print(f"{unit} -> {' '.join(sorted(edges[unit]))}")
    bad = 0
    for component in circles(edges):
        print("circle: " + " <-> ".join(component))
        bad += 1
    for unit in sorted(edges):
        for target in sorted(edges[unit]):
            if floor_of(target) < floor_of(unit):
                print(f"upward: {unit} -> {target}")
                bad += 1
    print(f"{len(edges)} units, {sum(map(len, edges.values()))} includes, {bad} faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
