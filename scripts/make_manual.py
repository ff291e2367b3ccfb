#!/usr/bin/env python3
"""Makes the program's manual, one HTML page, from the README: its opening
(up to the first section) and the sections named on the command line, in
that order. A named section that the README lacks ends the run with an error,
so that a renamed heading never ships a manual without it.

The README's Markdown is the small part of the language it uses: paragraphs,
bullet and numbered lists whose items continue on indented lines, code blocks
indented by four spaces (inside list items too), tables with a separator row,
and inline code, bold text and links. Links that do not leave the source tree
keep their text only: the files they point to do not ship with the program.

    make_manual.py README.md OUTPUT --section "Heading" [--section ...]
"""
import argparse
import html
import os
import re
import sys

LIST_ITEM = re.compile(r'(\d+\.|-)\s+')


def inline(text):
    out = []
    for part in re.split(r'(`[^`]*`)', text):
        if len(part) >= 2 and part.startswith('`') and part.endswith('`'):
            out.append('<code>' + html.escape(part[1:-1], quote=False) + '</code>')
            continue
        s = html.escape(part, quote=False)
        s = re.sub(r'\*\*(.+?)\*\*', r'<b>\1</b>', s)

        def link(m):
            target = m.group(2)
            if re.match(r'https?://', target):
                return '<a href="%s">%s</a>' % (html.escape(target), m.group(1))
            return m.group(1)

        s = re.sub(r'\[([^\]]+)\]\(([^)\s]+)\)', link, s)
        out.append(s)
    return ''.join(out)


def table(rows):
    cells = [[c.strip() for c in r.strip().strip('|').split('|')] for r in rows]
    head = cells[0]
    body = [r for r in cells[1:] if not all(re.fullmatch(r':?-+:?', c) for c in r)]
    out = ['<table>', '<tr>' + ''.join('<th>%s</th>' % inline(c) for c in head) + '</tr>']
    for row in body:
        out.append('<tr>' + ''.join('<td>%s</td>' % inline(c) for c in row) + '</tr>')
    out.append('</table>')
    return '\n'.join(out)


def starts_block(line):
    return line.startswith('    ') or line.startswith('|') or LIST_ITEM.match(line)


def list_block(lines, i):
    ordered = LIST_ITEM.match(lines[i]).group(1) != '-'
    items = []
    while i < len(lines):
        m = LIST_ITEM.match(lines[i])
        if not m or (m.group(1) != '-') != ordered:
            break
        indent = len(m.group(0))
        body = [lines[i][indent:]]
        i += 1
        while i < len(lines):
            line = lines[i]
            if not line.strip():
                # A blank line belongs to the item when the item goes on after it.
                j = i
                while j < len(lines) and not lines[j].strip():
                    j += 1
                if j < len(lines) and lines[j].startswith(' ' * indent):
                    body.extend([''] * (j - i))
                    i = j
                    continue
                break
            if line.startswith(' ' * indent):
                body.append(line[indent:])
            elif LIST_ITEM.match(line) or line.startswith('|'):
                break
            else:
                body.append(line.strip())
            i += 1
        items.append(body)
    tag = 'ol' if ordered else 'ul'
    rendered = []
    for body in items:
        inner = blocks(body)
        # A one-paragraph item is its text alone.
        if len(inner) == 1 and inner[0].startswith('<p>'):
            inner = [inner[0][3:-4]]
        rendered.append('<li>' + '\n'.join(inner) + '</li>')
    return '<%s>\n%s\n</%s>' % (tag, '\n'.join(rendered), tag), i


def blocks(lines):
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith('    '):
            code = []
            while i < len(lines) and (lines[i].startswith('    ') or not lines[i].strip()):
                code.append(lines[i][4:])
                i += 1
            while code and not code[-1].strip():
                code.pop()
            out.append('<pre><code>' + html.escape('\n'.join(code), quote=False) + '</code></pre>')
        elif line.startswith('|'):
            rows = []
            while i < len(lines) and lines[i].startswith('|'):
                rows.append(lines[i])
                i += 1
            out.append(table(rows))
        elif LIST_ITEM.match(line):
            block, i = list_block(lines, i)
            out.append(block)
        else:
            paragraph = []
            while i < len(lines) and lines[i].strip() and not starts_block(lines[i]):
                paragraph.append(lines[i].strip())
                i += 1
            out.append('<p>' + inline(' '.join(paragraph)) + '</p>')
    return out


def sections(text):
    """The title, the opening lines and the sections (heading, lines) of the README."""
    title = None
    opening = []
    found = []
    for line in text.splitlines():
        if line.startswith('## '):
            found.append((line[3:].strip(), []))
        elif line.startswith('# ') and title is None:
            title = line[2:].strip()
        elif found:
            found[-1][1].append(line)
        else:
            opening.append(line)
    return title, opening, found


def anchor(heading):
    return re.sub(r'[^a-z0-9]+', '-', heading.lower()).strip('-')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('readme')
    parser.add_argument('output')
    parser.add_argument('--section', action='append', default=[], required=True)
    args = parser.parse_args()

    with open(args.readme, encoding='utf-8') as f:
        title, opening, found = sections(f.read())
    by_heading = dict(found)
    missing = [s for s in args.section if s not in by_heading]
    if missing:
        sys.exit('%s: no section %s' % (args.readme, ', '.join('"%s"' % s for s in missing)))

    name = html.escape(title or 'Manual', quote=False)
    page = ['<!DOCTYPE html>', '<html lang="en">', '<head>', '<meta charset="utf-8">',
            '<title>%s manual</title>' % name,
            '<style>',
            'body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.4; }',
            'code, pre { background: #f0f0f0; } pre { padding: 0.5em; overflow-x: auto; }',
            'table { border-collapse: collapse; } th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; '
            'text-align: left; vertical-align: top; }',
            '</style>', '</head>', '<body>', '<h1>%s</h1>' % name]
    page.extend(blocks(opening))
    page.append('<ul>')
    page.extend('<li><a href="#%s">%s</a></li>' % (anchor(s), inline(s)) for s in args.section)
    page.append('</ul>')
    for heading in args.section:
        page.append('<h2 id="%s">%s</h2>' % (anchor(heading), inline(heading)))
        page.extend(blocks(by_heading[heading]))
    page.extend(['</body>', '</html>', ''])

    part = args.output + '.part'
    with open(part, 'w', encoding='utf-8') as f:
        f.write('\n'.join(page))
        f.flush()
        os.fsync(f.fileno())
    os.replace(part, args.output)


if __name__ == '__main__':
    main()
