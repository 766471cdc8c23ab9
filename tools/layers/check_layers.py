#!/usr/bin/env python3
"""Checks the include graph of the product's sources against the layers.

The layers are those of layers.txt beside this script, bottom up; a layer's sub-folders that are no
layer of their own belong to it (widgets/text_area belongs to widgets; core/text is a layer above
core). A file may include headers of its own layer and of the layers under it, never of one above.
The no-qt layers include no Qt header. Units (a .h with its .cpp) form no cycle, within a layer or
across layers, the tests' and the benchmarks' included. Where the root holds a README.md, its layout
table names the layers in the list's order, each with its library, the no-qt ones as Qt-free.
Prints every fault and exits 1 when there is one.

Usage: tools/layers/check_layers.py <source root>
"""

import os
import re
import sys

LAYER_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers.txt")


def read_layers(path):
    """The rows of the layer list, bottom up: (folder, library, uses Qt)."""
    rows = []
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            fields = line.split("#", 1)[0].split()
            if fields:
                rows.append((fields[0], fields[1], fields[2] == "qt"))
    return rows


LAYER_ROWS = read_layers(LAYER_LIST)
LAYERS = [folder for folder, _, _ in LAYER_ROWS]
# Above every layer, and free to include any of them; their units are checked for cycles too.
ON_TOP = ["bench", "tests"]
QT_FREE = {folder for folder, _, uses_qt in LAYER_ROWS if not uses_qt}
SOURCE_SUFFIXES = (".h", ".cpp", ".h.in")

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<(Qt?[A-Za-z]*)(?:/[^>]*)?>")


def unit_of(path):
    """"widgets/text_area.h" -> "widgets/text_area"."""
    for suffix in SOURCE_SUFFIXES:
        if path.endswith(suffix):
            return path[: -len(suffix)]
    return path


def layer_of(path):
    """The deepest layer folder that holds path, or None for a path outside every layer."""
    best = None
    for layer in LAYERS:
        if path.startswith(layer + "/") and (best is None or len(layer) > len(best)):
            best = layer
    return best


def rank_of(path):
    layer = layer_of(path)
    return LAYERS.index(layer) if layer else len(LAYERS)


def is_ours(path):
    first = path.split("/")[0]
    return layer_of(path) is not None or first in ON_TOP


def sources(root):
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        for here, subfolders, names in os.walk(folder):
            relative = os.path.relpath(here, root).replace(os.sep, "/")
            # A sub-folder that is a layer of its own is walked as that layer.
            subfolders[:] = sorted(f for f in subfolders if relative + "/" + f not in LAYERS)
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield relative + "/" + name
    for top in ON_TOP:
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, including, included):
    """The source-root path of a quoted include, or None when it is no source of ours (a
    generated header, say). Paths are taken from the root first, then from the including file's
    folder, as the compiler does."""
    candidates = [included, os.path.normpath(os.path.join(os.path.dirname(including), included))]
    for candidate in candidates:
        candidate = candidate.replace(os.sep, "/")
        if not is_ours(candidate):
            continue
        if os.path.isfile(os.path.join(root, candidate)) or os.path.isfile(
            os.path.join(root, candidate + ".in")
        ):
            return candidate
    # A layer's header that does not exist yet (generated into the build tree) still counts for
    # the layer rule.
    return included if is_ours(included) else None


def find_cycles(edges):
    """Strongly connected components of more than one unit (Tarjan), each as a sorted list."""
    index, low, on_stack, stack, cycles = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                cycles.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return cycles


def path_through(edges, component):
    """One closed walk through the units of a cycle, for the message: a -> b -> ... -> a."""
    members = set(component)
    start = component[0]
    walk, seen, node = [start], {start}, start
    while True:
        following = sorted(t for t in edges.get(node, ()) if t in members)
        unseen = [t for t in following if t not in seen]
        if start in following and (not unseen or len(walk) == len(members)):
            return walk + [start]
        if not unseen:
            return walk + ["..."]
        node = unseen[0]
        walk.append(node)
        seen.add(node)


def check(root):
    faults = []
    edges = {}
    for path in sources(root):
        layer = layer_of(path) or path.split("/")[0]
        rank = rank_of(path)
        unit = unit_of(path)
        edges.setdefault(unit, set())
        with open(os.path.join(root, path), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                angled = ANGLED.match(line)
                if angled and layer in QT_FREE:
                    faults.append(
                        f"{path}:{number}: includes <{angled.group(1)}>: the {layer} layer uses no Qt"
                    )
                quoted = QUOTED.match(line)
                if not quoted:
                    continue
                target = resolve(root, path, quoted.group(1))
                if target is None:
                    continue
                target_layer = layer_of(target)
                if rank_of(target) > rank:
                    faults.append(
                        f'{path}:{number}: includes "{target}" from the layer {target_layer}, '
                        f"above its own layer {layer}"
                    )
                if unit_of(target) != unit:
                    edges[unit].add(unit_of(target))
    for component in find_cycles(edges):
        faults.append("units in a cycle: " + " -> ".join(path_through(edges, component)))
    faults.extend(check_readme(root))
    return faults


# A row of the README's layout table that names a layer's folder and its library:
# | `core/text/` (`velumo_text`) | ...
README_LAYER_ROW = re.compile(r"^\|\s*`([a-z_/]+)/`\s*\(`([a-z_]+)`")


def check_readme(root):
    """The README's layout table names the layers of the list, in its order, with their libraries,
    and calls a layer Qt-free where the list marks it no-qt; a folder of the table that is no layer
    is left alone."""
    readme = os.path.join(root, "README.md")
    if not os.path.isfile(readme):
        return []
    libraries = {folder: library for folder, library, _ in LAYER_ROWS}
    named = []
    faults = []
    with open(readme, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            row = README_LAYER_ROW.match(line)
            if not row or row.group(1) not in libraries:
                continue
            folder, library = row.group(1), row.group(2)
            named.append(folder)
            if library != libraries[folder]:
                faults.append(
                    f"README.md:{number}: the layout table gives {folder}/ the library {library}, "
                    f"the layer list {libraries[folder]}"
                )
            if ("Qt-free" in line) != (folder in QT_FREE):
                faults.append(
                    f"README.md:{number}: the layout table says {folder}/ is "
                    + ("" if "Qt-free" in line else "not ")
                    + "Qt-free, the layer list "
                    + ("no-qt" if folder in QT_FREE else "qt")
                )
    if named != LAYERS:
        faults.append(
            "README.md: the layout table names the layers " + " -> ".join(named)
            + ", the layer list " + " -> ".join(LAYERS)
        )
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) in the layers, bottom up: {' -> '.join(LAYERS)}")
        return 1
    print("layers hold: " + " -> ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
