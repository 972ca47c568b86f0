#!/usr/bin/env python3
"""Fails when a source file of a module that is loaded with dlopen declares a thread_local.

The bundles and modules are loaded and unloaded at run time; the dynamic TLS of an unloaded module is left behind
in every thread that used it, and the leak checker's tracer crashes on it at the process's exit. Per-thread values
there are kept in POSIX thread-specific data instead. Folders named "tests" (test programs) and comments are not
looked at.

usage: no_thread_local.py FOLDER...
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from source_files import finish, source_files, without_comments  # noqa: E402

THREAD_LOCAL = re.compile(r'\bthread_local\b|\b__thread\b')


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = 0
    for folder in argv[1:]:
        for path in source_files(folder):
            if 'tests' in os.path.relpath(path, folder).split(os.sep)[:-1]:
                continue
            with open(path, encoding='utf-8', errors='replace') as source:
                code = without_comments(source.read())
            for number, line in enumerate(code.split('\n'), 1):
                if THREAD_LOCAL.search(line):
                    print(f'{path}:{number}: thread_local in a module loaded with dlopen')
                    found += 1
    return finish(found, 'thread_local(s) in loaded modules; use POSIX thread-specific data')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
