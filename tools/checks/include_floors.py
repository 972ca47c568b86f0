#!/usr/bin/env python3
"""Fails when a folder of a library includes a header of a higher floor, or of another folder on its own floor.

The floors are given from the top down, each a comma-separated list of the folders on it:
    include_floors.py ROOT exports objects session settings core,imaging
A source file in ROOT/<folder> may include "<folder>/..." of its own folder and of any folder on a lower floor.
Quoted includes whose first path part is no folder of the list are not looked at.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from source_files import finish, source_files  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"')


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    floor_of = {}
    for level, floor in enumerate(argv[2:]):
        for folder in floor.split(','):
            floor_of[folder] = level
    found = 0
    for folder, level in sorted(floor_of.items(), key=lambda item: item[1]):
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            print(f'{top}: no such folder', file=sys.stderr)
            return 2
        for path in source_files(top):
            with open(path, encoding='utf-8', errors='replace') as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match or match.group(1) not in floor_of or match.group(1) == folder:
                        continue
                    included = match.group(1)
                    if floor_of[included] < level:
                        why = 'a higher floor'
                    elif floor_of[included] == level:
                        why = 'another folder of the same floor'
                    else:
                        continue
                    print(f'{path}:{number}: {folder} includes {included}, {why}: {line.strip()}')
                    found += 1
    return finish(found, 'include(s) against the floors')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
