#!/usr/bin/env python3
"""Fails when a folder of a library includes a header of a higher floor, or of another folder on its own floor.

    include_floors.py [--prefix PART] ROOT[:ROOT...] FLOOR...

The floors are given from the top down, each a comma-separated list of the folders on it:
    include_floors.py bridge exports objects session settings core,imaging
A source file in ROOT/<folder> may include "<folder>/..." of its own folder and of any folder on a lower floor.
Several roots, separated by ':', hold the same folders (a library's sources and its public headers). With
--prefix, an include may also name the folder after that first path part, as public headers are included
("panels/<folder>/..."); an include without it is then looked at only when it names a file under a root (a
private header), so that another library's folder of the same name ("host/...") is not taken for one of these.
Quoted includes that name no folder of the list are not looked at.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from source_files import finish, source_files  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"')


def included_folder(target, prefix, roots):
    """The first folder an include names, after the prefix when it begins with it; None for a bare file name, or
    for an include without the prefix that names no file under a root."""
    parts = target.split('/')
    if prefix and len(parts) > 2 and parts[0] == prefix:
        parts = parts[1:]
    elif prefix and not any(os.path.isfile(os.path.join(root, target)) for root in roots):
        return None
    return parts[0] if len(parts) > 1 else None


def main(argv):
    args = argv[1:]
    prefix = None
    if len(args) >= 2 and args[0] == '--prefix':
        prefix, args = args[1], args[2:]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    roots = args[0].split(':')
    floor_of = {}
    for level, floor in enumerate(args[1:]):
        for folder in floor.split(','):
            floor_of[folder] = level
    found = 0
    for root in roots:
        for folder, level in sorted(floor_of.items(), key=lambda item: item[1]):
            top = os.path.join(root, folder)
            if not os.path.isdir(top):
                print(f'{top}: no such folder', file=sys.stderr)
                return 2
            for path in source_files(top):
                with open(path, encoding='utf-8', errors='replace') as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        included = match and included_folder(match.group(1), prefix, roots)
                        if not included or included not in floor_of or included == folder:
                            continue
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
