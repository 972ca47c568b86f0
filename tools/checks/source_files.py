"""What the source checks share: the source files below a folder, and the end of a check."""
import os
import re
import sys

SOURCE_SUFFIXES = ('.cpp', '.h', '.inc')


def source_files(folder):
    """The C++ source files below folder, in a stable order."""
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(root, name)


def finish(found, what):
    """The exit status of a check that reported found places; the count goes to standard error."""
    if found:
        print(f'{found} {what}', file=sys.stderr)
        return 1
    return 0


def without_comments(text):
    """The text with comments and string literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(' ' * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)
