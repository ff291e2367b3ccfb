#!/usr/bin/env python3
"""Checks every #include of a project header in lib/, gui/ and app/ against the
layer and area order written in docs/architecture.md.

Quoted includes are always project headers. An angle-bracket include is one when
its first folder is a library folder of the project (lib/pxa, lib/pxl, gui/common,
...: "<pxl/sync/syncmanagerbase.h>") or, in app/, when it names a file of app/;
every other angle-bracket include (Qt, the standard library, other packages) is
left alone.

An include must name its library and area ("pxa/tree/treeitem.h"), the file must
exist, and it may only reach its own area or one listed before it; a layer may
only reach itself or a layer listed before it. Prints each violation and exits 1
when there is one.

    check_layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))


def read_order():
    """Reads 'Layer order: a < b < c' and '- lib/pxa: x < y' lines of docs/architecture.md."""
    text = open(os.path.join(root, 'docs', 'architecture.md'), encoding='utf-8').read()
    layers = None
    areas = {}
    for line in text.splitlines():
        m = re.match(r'^Layer order:\s*(.+)$', line.strip())
        if m:
            layers = [[x.strip() for x in rank.split(',')] for rank in m.group(1).split('<')]
        m = re.match(r'^-\s*`?((?:lib|gui)/[a-z]+)`?\s*areas:\s*(.+)$', line.strip())
        if m:
            areas[m.group(1)] = [a.strip(' `') for a in m.group(2).split('<')]
    if not layers:
        sys.exit('docs/architecture.md has no "Layer order:" line')
    return layers, areas


def layer_of(path):
    """The layer folder of a path relative to the root ('lib/pxa', 'gui/common', 'app')."""
    parts = path.split('/')
    if parts[0] in ('lib', 'gui') and len(parts) > 2:
        return parts[0] + '/' + parts[1]
    if parts[0] == 'app':
        return 'app'
    return None


def main():
    layers, areas = read_order()
    rank = {}
    for i, group in enumerate(layers):
        for layer in group:
            rank[layer] = i
    include = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)
    project_folders = set()
    for top in ('lib', 'gui'):
        base = os.path.join(root, top)
        if os.path.isdir(base):
            project_folders.update(d for d in os.listdir(base) if os.path.isdir(os.path.join(base, d)))
    problems = []
    for top in ('lib', 'gui', 'app'):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                src_layer = layer_of(rel)
                if src_layer not in rank:
                    problems.append('%s: folder %s is not in the layer order' % (rel, src_layer))
                    continue
                src_area = rel.split('/')[2] if rel.startswith(('lib/', 'gui/')) and rel.count('/') >= 3 else None
                text = open(full, encoding='utf-8').read()
                for m in include.finditer(text):
                    inc = m.group(1)
                    if inc is None:
                        inc = m.group(2).strip()
                        in_app = top == 'app' and os.path.isfile(os.path.join(root, 'app', inc))
                        if inc.split('/')[0] not in project_folders and not in_app:
                            continue
                        shown = '<%s>' % inc
                    else:
                        shown = '"%s"' % inc
                    line = text.count('\n', 0, m.start()) + 1
                    where = '%s:%d: %s' % (rel, line, shown)
                    if inc.endswith('.moc') or inc.startswith('moc_') or inc.startswith('ui_'):
                        continue
                    parts = inc.split('/')
                    if top == 'app':
                        target = ('app/' + inc) if os.path.exists(os.path.join(root, 'app', inc)) else None
                    else:
                        target = None
                    if target is None:
                        if len(parts) < 2:
                            problems.append(where + ' does not name its library and area')
                            continue
                        cand = [c for c in ('lib/' + inc, 'gui/' + inc) if os.path.exists(os.path.join(root, c))]
                        if not cand:
                            problems.append(where + ' names no file of the project')
                            continue
                        target = cand[0]
                    dst_layer = layer_of(target)
                    if dst_layer not in rank:
                        problems.append(where + ' reaches %s, which is not in the layer order' % dst_layer)
                        continue
                    if rank[dst_layer] > rank[src_layer] or (rank[dst_layer] == rank[src_layer] and dst_layer != src_layer):
                        problems.append(where + ' reaches up from %s to %s' % (src_layer, dst_layer))
                        continue
                    if dst_layer == src_layer and src_layer in areas and target.count('/') >= 3:
                        order = areas[src_layer]
                        dst_area = target.split('/')[2]
                        if src_area not in order:
                            problems.append('%s: area %s of %s is not in the area order' % (rel, src_area, src_layer))
                            continue
                        if dst_area not in order:
                            problems.append(where + ' reaches area %s, which is not in the area order' % dst_area)
                            continue
                        if order.index(dst_area) > order.index(src_area):
                            problems.append(where + ' reaches up from area %s to %s' % (src_area, dst_area))
    for p in sorted(set(problems)):
        print(p)
    if problems:
        print('%d include(s) break the layer order' % len(set(problems)))
        return 1
    print('every include keeps the layer order')
    return 0


if __name__ == '__main__':
    sys.exit(main())
