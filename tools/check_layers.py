#!/usr/bin/python3
"""Checks that the includes of the source tree follow its layers.

Usage: check_layers.py SRC_DIR LAYERS_JSON

LAYERS_JSON is written by CMake (reader_write_layer_map): for each layer its
source trees (a folder and everything below it), folders (their own files
only), single files, and the targets it depends on. A file may include
headers of its own layer and of the layers it depends on, directly or
through them. Two more rules:
  - the folders of the reader library form no include cycle;
  - every source file of src/readerlibrary belongs to exactly one layer;
  - every folder of src/readerlibrary, with its subfolders, holds files of
    one layer only, so that a file's folder says its layer.
Exits with 1 and names each offending include when a rule is broken.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.cpp', '.h')


def load_layers(path):
    with open(path, encoding='utf-8') as f:
        return json.load(f)


def layer_of(rel, layers):
    """The layers that own the src-relative path rel."""
    folder = os.path.dirname(rel)
    owners = []
    for name, layer in layers.items():
        if rel in layer['files'] or folder in layer['folders']:
            owners.append(name)
        elif any(rel.startswith(tree + '/') for tree in layer['trees']):
            owners.append(name)
    return owners


def reachable(layers):
    """For each layer, the layers it may include: itself and its dependencies, transitively."""
    result = {}
    for name in layers:
        seen, todo = {name}, [name]
        while todo:
            for dep in layers[todo.pop()]['deps']:
                if dep in layers and dep not in seen:
                    seen.add(dep)
                    todo.append(dep)
        result[name] = seen
    return result


def source_files(src):
    for root, _, files in os.walk(src):
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                path = os.path.join(root, f)
                yield os.path.relpath(path, src), path


def find_cycles(graph):
    """Strongly connected components with more than one node (Tarjan)."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return components


def shortest_cycle(graph, members, start):
    """A shortest cycle through start inside a strongly connected component."""
    best = None
    for start in [start]:
        previous, queue = {start: None}, [start]
        while queue:
            v = queue.pop(0)
            for w in sorted(graph.get(v, ())):
                if w == start:
                    path = [v]
                    while previous[path[-1]] is not None:
                        path.append(previous[path[-1]])
                    path.reverse()
                    if best is None or len(path) < len(best):
                        best = path
                    queue = []
                    break
                if w in members and w not in previous:
                    previous[w] = v
                    queue.append(w)
    return best


def check(src, layers):
    errors = []
    allowed = reachable(layers)
    folder_graph = {}
    edges = {}
    tree_layers = {}
    for rel, path in source_files(src):
        owners = layer_of(rel, layers)
        parts = rel.split('/')
        if parts[0] == 'readerlibrary' and len(parts) > 2 and len(owners) == 1:
            tree_layers.setdefault('/'.join(parts[:2]), {}).setdefault(owners[0], []).append(rel)
        if rel.startswith('readerlibrary/') and len(owners) != 1:
            what = 'no layer' if not owners else 'several layers: ' + ', '.join(owners)
            errors.append(f'{rel}: belongs to {what}')
            continue
        if not owners:
            continue  # the application and other tops may include anything
        own = owners[0]
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for line_no, inc in ((text.count('\n', 0, m.start()) + 1, m.group(1)) for m in INCLUDE.finditer(text)):
            if not os.path.exists(os.path.join(src, inc)):
                continue  # generated files, moc output
            target = layer_of(inc, layers)
            if target and target[0] not in allowed[own]:
                errors.append(f'{rel}:{line_no}: includes "{inc}" of layer {target[0]}, '
                              f'above or beside {own}')
            a, b = os.path.dirname(rel), os.path.dirname(inc)
            if a != b and a.startswith('readerlibrary/') and b.startswith('readerlibrary/'):
                folder_graph.setdefault(a, set()).add(b)
                edges.setdefault((a, b), f'{rel}:{line_no} includes "{inc}"')
    for tree, owners in sorted(tree_layers.items()):
        if len(owners) > 1:
            parts = ', '.join(f'{name} ({files[0]}' + (f' and {len(files) - 1} more)' if len(files) > 1 else ')')
                              for name, files in sorted(owners.items()))
            errors.append(f'{tree}: holds files of several layers: {parts}')
    for component in find_cycles(folder_graph):
        # One shortest cycle through each folder of the component that no
        # cycle shown so far passes, so that every tangle gets named.
        members, covered = set(component), set()
        for start in component:
            if start in covered:
                continue
            cycle = shortest_cycle(folder_graph, members, start)
            covered.update(cycle)
            steps = ''.join(f'\n    {edges[(a, b)]}' for a, b in zip(cycle, cycle[1:] + cycle[:1]))
            errors.append('folders include each other in a cycle: ' + ' -> '.join(cycle + cycle[:1]) + steps)
    return errors


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    errors = check(argv[1], load_layers(argv[2]))
    for e in errors:
        print('layer check:', e)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
