"""What the source checks share: the source files below a folder, and the end of a check."""
import os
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
