#!/usr/bin/env python3
"""Checks the language files in data/ against the list of text numbers the
program needs (numbers.txt beside this script).

Usage: check_texts.py [repository root]

Reports numbers that are missing or empty, texts that are cut or hold a bad
escape, and entries that break the file rules (order, range, byte-order
mark). Exit status 0 when everything is in order, 1 otherwise.
Not part of the build: run it after editing the language files.
"""
import os
import re
import sys

MAX_TEXT = 248


def decode(data):
    if data.startswith(b'\xef\xbb\xbf'):
        return data[3:].decode('utf-8')
    if data.startswith(b'\xff\xfe'):
        return data[2:].decode('utf-16-le')
    if data.startswith(b'\xfe\xff'):
        return data[2:].decode('utf-16-be')
    raise ValueError('no byte-order mark')


def tokens(text):
    """Yields the tokens of a language file: runs of characters >= 32;
    a token starting with ';' is a comment up to the end of its line."""
    for line in re.split(r'\r\n|\r|\n', text):
        for tok in re.split(r'[\x00-\x1f]+', line):
            tok = tok.strip(' ')
            if not tok:
                continue
            if tok.startswith(';'):
                break
            if tok.startswith('.'):
                return
            yield tok


def unescape(raw):
    """Returns (text, problems)."""
    out, problems, i = [], [], 0
    while i < len(raw):
        c = raw[i]
        if c != '#':
            out.append(c)
            i += 1
            continue
        e = raw[i + 1] if i + 1 < len(raw) else ''
        if e == '#':
            out.append('#')
        elif e == '1':
            out.append(' ')
        elif e == '2':
            out.append('  ')
        elif e == '0':
            break
        elif e == 'H':
            out.append('&')
        elif e == 'n':
            out.append('\r\n')
        elif e == 't':
            out.append('\t')
        elif e == 'U' and re.fullmatch(r'[0-9A-Fa-f]{4}', raw[i + 2:i + 6]):
            out.append(chr(int(raw[i + 2:i + 6], 16)))
            i += 4
        else:
            problems.append('bad escape #' + e)
            out.append('?')
        i += 2
    text = ''.join(out)
    # The UTF-16 length counts characters outside the BMP twice.
    if len(text.encode('utf-16-le')) // 2 > MAX_TEXT:
        problems.append('longer than %d characters' % MAX_TEXT)
    return text, problems


def read_language_file(path, secondary):
    problems, table = [], {}
    with open(path, 'rb') as f:
        data = f.read()
    try:
        text = decode(data)
    except ValueError as e:
        return {}, ['%s: %s' % (path, e)]
    it = tokens(text)
    last = -1
    for tok in it:
        if not re.fullmatch(r'[0-9]+', tok):
            problems.append('%s: not a number after %d: %r' % (path, last, tok))
            break
        n = int(tok)
        if secondary != (n >= 40000):
            problems.append('%s: number %d outside the file\'s range' % (path, n))
        if n <= last:
            problems.append('%s: numbers not ascending: %d, %d' % (path, last, n))
        last = n
        raw = next(it, None)
        if raw is None:
            problems.append('%s: number %d has no text' % (path, n))
            break
        value, bad = unescape(raw)
        problems += ['%s: text %d: %s' % (path, n, p) for p in bad]
        table[n] = value
    return table, problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    here = os.path.dirname(os.path.abspath(__file__))
    primary, p1 = read_language_file(os.path.join(root, 'data', 'velk.lng'), False)
    secondary, p2 = read_language_file(os.path.join(root, 'data', 'velk.lnv'), True)
    problems = p1 + p2
    texts = dict(primary)
    texts.update(secondary)
    allowed_empty = {8381}
    with open(os.path.join(here, 'numbers.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            n = int(line.split()[0])
            if n not in texts:
                problems.append('missing text %d' % n)
            elif not texts[n] and n not in allowed_empty:
                problems.append('empty text %d' % n)
    for n, t in texts.items():
        if 26000 <= n <= 29999:
            problems.append('text %d lies in the range of the vehicle texts' % n)
    for p in problems:
        print(p)
    print('%d texts checked, %d problems' % (len(texts), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
