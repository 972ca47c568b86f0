#!/usr/bin/env python3
"""Fails when a source file under the given folders passes an SDK API code as a bare number.

The codes have one name each in interfaces/sdk/RSDKApiCodes.h. A number literal as the code of RVL_GetProp,
RVL_SetProp or RVL_CapProp, or a hexadecimal literal with the value of a named code, is reported with its place.
Comments are not looked at.

usage: no_bare_api_codes.py HEADER FOLDER...
"""
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from source_files import finish, source_files, without_comments  # noqa: E402

NAMED_CODE = re.compile(r'\b(RSDK_API_\w+)\s*=\s*(0x[0-9A-Fa-f]+)')
HEX_LITERAL = re.compile(r'\b0x([0-9A-Fa-f]+)\b')
NUMBER_AS_CODE = re.compile(r'\bRVL_(?:Get|Set|Cap)Prop\(\s*(?:0x[0-9A-Fa-f]+|\d+)\b')


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding='utf-8') as header:
        codes = {int(value, 16): name for name, value in NAMED_CODE.findall(header.read())}
    if not codes:
        print(f'{argv[1]}: no named codes found', file=sys.stderr)
        return 2
    found = 0
    for folder in argv[2:]:
        for path in source_files(folder):
            with open(path, encoding='utf-8', errors='replace') as source:
                code = without_comments(source.read())
            for number, line in enumerate(code.split('\n'), 1):
                places = [f'the code {m.group(0)[m.group(0).index("(") + 1:].strip()} of a property call'
                          for m in NUMBER_AS_CODE.finditer(line)]
                places += [f'0x{m.group(1)}, which is {codes[int(m.group(1), 16)]}'
                           for m in HEX_LITERAL.finditer(line) if int(m.group(1), 16) in codes]
                for place in places:
                    print(f'{path}:{number}: bare API code: {place}')
                    found += 1
    return finish(found, f'bare API code(s); use the names of {argv[1]}')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
