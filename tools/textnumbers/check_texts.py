#!/usr/bin/env python3
"""Checks the language files in data/ of every language (velk.lng and
velk.lnv for English, velk_XX.lng and velk_XX.lnv for the others) against
the list of text numbers the program needs (numbers.txt beside this script)
and against each other.

Usage: check_texts.py [repository root]

Reports numbers that are missing or empty, numbers that one language has and
another lacks or leaves empty, translations whose format fields (%s, %u ...)
differ from the English text's, texts that are cut or hold a bad escape, and
entries that break the file rules (order, range, byte-order mark). Exit
status 0 when everything is in order, 1 otherwise.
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


ALLOWED_EMPTY = {8381}
FIELD = re.compile(r'%[-+ #0]*(?:[0-9]+|\*)?(?:\.[0-9]+)?(?:hh|h|ll|l|z)?([diuxXocsf%])')


def fields(text):
    """The format fields of a text as classes: n number, s text, c char, f float."""
    out = []
    for m in FIELD.finditer(text):
        c = m.group(1)
        if c != '%':
            out.append(c if c in 'scf' else 'n')
    return ''.join(out)


def languages(data_dir):
    """The base names of the language pairs: 'velk' first, then every
    'velk_XX' with a primary file."""
    names = sorted(f[:-4] for f in os.listdir(data_dir) if f.startswith('velk_') and f.endswith('.lng'))
    return ['velk'] + names


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = os.path.join(root, 'data')
    wanted = []
    with open(os.path.join(here, 'numbers.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                wanted.append(int(line.split()[0]))
    problems, all_texts = [], {}
    for base in languages(data_dir):
        primary, p1 = read_language_file(os.path.join(data_dir, base + '.lng'), False)
        secondary, p2 = read_language_file(os.path.join(data_dir, base + '.lnv'), True) \
            if os.path.exists(os.path.join(data_dir, base + '.lnv')) else ({}, ['%s.lnv: missing' % base])
        problems += p1 + p2
        texts = dict(primary)
        texts.update(secondary)
        all_texts[base] = texts
        for n in wanted:
            if n not in texts:
                problems.append('%s: missing text %d' % (base, n))
            elif not texts[n] and n not in ALLOWED_EMPTY:
                problems.append('%s: empty text %d' % (base, n))
        for n in texts:
            if 26000 <= n <= 29999:
                problems.append('%s: text %d lies in the range of the vehicle texts' % (base, n))
    # Every language holds every number any language has, with the fields
    # of the English text.
    every = set()
    for texts in all_texts.values():
        every |= set(texts)
    english = all_texts['velk']
    for base, texts in all_texts.items():
        for n in sorted(every):
            if n not in texts:
                problems.append('%s: lacks text %d that another language has' % (base, n))
            elif not texts[n] and n not in ALLOWED_EMPTY and any(t.get(n) for t in all_texts.values()):
                problems.append('%s: text %d is empty, another language has it' % (base, n))
            elif n in english and fields(texts[n]) != fields(english[n]):
                problems.append('%s: text %d has the fields "%s", the English text "%s"'
                                % (base, n, fields(texts[n]), fields(english[n])))
    for p in problems:
        print(p)
    print('%d languages, %d texts checked, %d problems'
          % (len(all_texts), sum(len(t) for t in all_texts.values()), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
