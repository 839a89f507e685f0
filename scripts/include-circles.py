#!/usr/bin/env python3
# Fails when the units of a folder include each other in a circle. A unit is Name.h with its Name.cpp,
# plus any NameSuffix.cpp without a header of its own (a class split over several files). Usage:
#   include-circles.py [SRC_FOLDER]
import os, re, sys
root = sys.argv[1] if len(sys.argv) > 1 else 'src'
inc_re = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
bad = 0
for folder, _, files in os.walk(root):
    srcs = [f for f in files if f.endswith(('.h', '.cpp'))]
    headers = {f[:-2] for f in srcs if f.endswith('.h')}
    def unit(f):
        stem = f.rsplit('.', 1)[0]
        if stem in headers:
            return stem
        best = max((h for h in headers if stem.startswith(h)), key=len, default=None)
        return best or stem
    rel = os.path.relpath(folder, root)
    prefix = '' if rel == '.' else rel + '/'
    graph = {}
    for f in srcs:
        u = unit(f)
        graph.setdefault(u, set())
        text = open(os.path.join(folder, f), encoding='utf-8', errors='replace').read()
        for path in inc_re.findall(text):
            if path.startswith(prefix) and '/' not in path[len(prefix):]:
                target = path[len(prefix):]
                if target in srcs:
                    v = unit(target)
                    if v != u:
                        graph[u].add(v)
    # Tarjan's strongly connected components
    index, low, stack, on, sccs = {}, {}, [], set(), []
    counter = [0]
    def strong(v):
        index[v] = low[v] = counter[0]; counter[0] += 1
        stack.append(v); on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                strong(w); low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop(); on.discard(w); comp.append(w)
                if w == v: break
            sccs.append(comp)
    sys.setrecursionlimit(10000)
    for v in list(graph):
        if v not in index:
            strong(v)
    for comp in sccs:
        if len(comp) > 1:
            bad += 1
            print(f'{folder}: circle among {", ".join(sorted(comp))}')
print('circles:', bad)
sys.exit(1 if bad else 0)
