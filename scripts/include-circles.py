#!/usr/bin/env python3
# Fails when includes go round in a circle, or when code outside a ui/ folder includes a widget file.
# Three views of one graph:
#  - units: Name.h with its Name.cpp, plus any NameSuffix.cpp without a header of its own (a class split
#    over several files), across the whole tree, so a circle through several folders is found too;
#  - folders: the top folders of the tree (a layer with its ui/ folder), which call one way only;
#  - widgets: a file outside ui/ never includes one inside (app/, which wires the window in, aside).
# The build's layer targets hold the order of the layers; this check finds what the build cannot: a
# circle inside one layer and a non-widget file that reaches a widget header.
# Usage: include-circles.py [SRC_FOLDER]
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_units(root):
    """Maps each unit (folder/Name) to the units it includes, and keeps each unit's file names."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(('.h', '.cpp')):
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
                with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as f:
                    files[path] = INCLUDE.findall(f.read())
    headers = {p[:-2] for p in files if p.endswith('.h')}

    def unit(path):
        stem = path.rsplit('.', 1)[0]
        if stem in headers:
            return stem
        folder = stem.rsplit('/', 1)[0] + '/' if '/' in stem else ''
        best = max((h for h in headers if h.startswith(folder) and '/' not in h[len(folder):]
                    and stem.startswith(h)), key=len, default=None)
        return best or stem

    graph, includes = {}, []
    for path, targets in files.items():
        u = unit(path)
        graph.setdefault(u, set())
        for target in targets:
            if target in files:
                includes.append((path, target))
                v = unit(target)
                if v != u:
                    graph[u].add(v)
    return graph, includes


def circles(graph):
    """The strongly connected components of more than one node (Tarjan, without recursion)."""
    index, low, on, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on.add(start)
        while work:
            v, children = work[-1]
            advanced = False
            for w in children:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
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
    return found


def top_folder(unit):
    return unit.split('/', 1)[0] if '/' in unit else '.'


def in_ui(path):
    return '/ui/' in '/' + path


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'src'
    graph, includes = read_units(root)
    problems = []
    for component in circles(graph):
        problems.append('circle among units: ' + ', '.join(component))
    folders = {}
    for u, targets in graph.items():
        for v in targets:
            if top_folder(u) != top_folder(v):
                folders.setdefault(top_folder(u), set()).add(top_folder(v))
    for component in circles(folders):
        problems.append('circle among folders: ' + ', '.join(component))
    for source, target in includes:
        if in_ui(target) and not in_ui(source) and top_folder(source) != 'app':
            problems.append(f'{source} is outside ui/ and includes the widget file {target}')
    for problem in problems:
        print(problem)
    print('problems:', len(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
