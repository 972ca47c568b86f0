#!/usr/bin/env python3
"""Expands the compact model-profile text of one profile family into C++ data rows.

Usage: make_profiles.py [--check] [FAMILY_TXT OUTPUT_INC]...
Without file arguments it handles both families beside this script (QSeriesProfiles.txt and VLMProfiles.txt) and
writes app/models/src/<family>Data.inc. With --check the output is compared with the file that exists instead of
being written; the exit status is 1 when they differ or the text does not hold.

The text, line by line ('#' starts a comment outside tables):
  profile CLASS : PARENT              a profile class; PARENT is CKVCameraDependent or a class above it
  set BIT BIT ...                     OR capability bits (0-127) into the mask
  word0|word1 [and X] [or Y]          word := (word AND X) OR Y, X a constant extended with zeros
  word0|word1 = X                     word := X
  field MEMBER VALUE                  one of the base class's model parameters or flags
  values KEY new|replaces: CODE [NAME], ...
                                      a value list: the codes in table order, each with its value-key suffix
  table KEY new|replaces              a plain table: a header line of row keys, then one line per row (a
                                      line of dashes between the cells is skipped, as are blank lines)
  grid KEY new|replaces: label K/K..; columns K[:K] [(EXTRA x EXTRA)]; cells K/K.. ; [negated MIN=MAX, ...]
                                      a grid: each line holds labels (joined by ';', each label the values of
                                      the label keys joined by '/'), then one cell per column; a cell holds the
                                      cell keys' values joined by '/' or ',', '-' for no row; a column header
                                      holds the column keys' values joined by ':' and, in brackets, the EXTRA
                                      values joined by 'x'; a negated key is the negated value of its pair
    with K=V K=V                      selectors fixed for the grid table that follows (one grid table each)
  erase KEY                           removes the key an ancestor wrote
  again KEY                           writes the ancestor's list of KEY once more, unchanged
Rows are built grid by grid, line by line, labels as written, columns left to right.

The expansion checks itself: every row holds "_VAL"; selectors are "_VAL" and "_PARAM1" to "_PARAM4"; the rows
of a geometry list share their keys and no two have the same selector values; "new" keys are new and "replaces"
keys exist in the parent's table; a class writes a key once.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FAMILIES = ["QSeriesProfiles", "VLMProfiles"]
BASE_CLASS = "CKVCameraDependent"
SELECTORS = ["_VAL", "_PARAM1", "_PARAM2", "_PARAM3", "_PARAM4"]
FIELDS = {
    "m_autoWBType": "kAutoWBType",
    "m_aspectParam": "kAspectParam",
    "m_performanceSettingsType": "kPerformanceSettingsType",
    "m_batteryReportType": "kBatteryReportType",
    "m_bCommonModel": "kCommonModel",
    "m_bMonochromeToneExclusive": "kMonochromeToneExclusive",
}
ALL_BITS = (1 << 64) - 1


class TextError(Exception):
    pass


def integer(text, where):
    text = text.strip()
    try:
        return int(text, 0)
    except ValueError:
        raise TextError(f"{where}: {text!r} is not a number") from None


def table_cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def is_separator(line):
    return re.fullmatch(r"\|(\s*-+\s*\|)+", line.strip()) is not None


class Write:
    """One table write of a constructor: a stored list of rows (each a tuple of (key, value)) or an erase."""

    def __init__(self, key, kind, line):
        self.key, self.kind, self.line = key, kind, line
        self.columns, self.rows, self.names, self.symbol = [], [], [], None


class Profile:
    def __init__(self, name, parent, line):
        self.name, self.parent, self.line = name, parent, line
        self.short = name[len(BASE_CLASS):]
        self.keep = [ALL_BITS, ALL_BITS]
        self.set = [0, 0]
        self.fields = []
        self.writes = []


def parse_value_list(write, text, where):
    write.columns = ["_VAL"]
    for item in text.split(","):
        parts = item.split()
        if not parts or len(parts) > 2:
            raise TextError(f"{where}: {item!r} is not a code with an optional name")
        write.rows.append((integer(parts[0], where),))
        write.names.append(parts[1] if len(parts) == 2 else "")


def parse_plain_table(write, lines, where):
    header = [key.strip() for key in table_cells(lines[0])]
    write.columns = ordered_columns(header)
    for line in lines[1:]:
        values = table_cells(line)
        if len(values) != len(header):
            raise TextError(f"{where}: {line!r} has {len(values)} cells, the header {len(header)}")
        row = dict(zip(header, (integer(v, where) for v in values)))
        write.rows.append(tuple(row[c] for c in write.columns))


def ordered_columns(keys):
    if len(set(keys)) != len(keys):
        raise TextError(f"a key is given twice in {keys}")
    for key in keys:
        if key.startswith("_") and key not in SELECTORS:
            raise TextError(f"{key} is not a selector")
    return [s for s in SELECTORS if s in keys] + [k for k in keys if k not in SELECTORS]


class GridShape:
    def __init__(self, text, where):
        parts = dict()
        for part in text.split(";"):
            part = part.strip()
            word, _, rest = part.partition(" ")
            if word not in ("label", "columns", "cells", "negated") or word in parts:
                raise TextError(f"{where}: {part!r} is not a grid part")
            parts[word] = rest.strip()
        for needed in ("label", "columns", "cells"):
            if needed not in parts:
                raise TextError(f"{where}: the grid names no {needed}")
        self.labels = parts["label"].split("/")
        columns = re.fullmatch(r"([\w:]+)(?:\s*\((\w+) x (\w+)\))?", parts["columns"])
        if not columns:
            raise TextError(f"{where}: {parts['columns']!r} are not grid columns")
        self.columns = columns.group(1).split(":")
        self.extras = [e for e in columns.groups()[1:] if e]
        self.cells = re.split(r"[/,]", parts["cells"])
        self.negated = []
        if "negated" in parts:
            for pair in parts["negated"].split(","):
                target, _, source = pair.strip().partition("=")
                if source not in self.cells:
                    raise TextError(f"{where}: {source} is not a cell key")
                self.negated.append((target, source))
        self.keys = self.labels + self.columns + self.extras + self.cells + [t for t, _ in self.negated]


def parse_grid(write, shape, blocks, where):
    fixed_keys = [sorted(fixed) for fixed, _ in blocks]
    if any(keys != fixed_keys[0] for keys in fixed_keys):
        raise TextError(f"{where}: every grid table must fix the same selectors")
    write.columns = ordered_columns(shape.keys + fixed_keys[0])
    for fixed, lines in blocks:
        header = table_cells(lines[0])[1:]
        heads = []
        for head in header:
            m = re.fullmatch(r"([-\d:]+)(?:\s*\((\d+)x(\d+)\))?", head)
            if not m:
                raise TextError(f"{where}: {head!r} is not a column header")
            values = [integer(v, where) for v in m.group(1).split(":")]
            extras = [integer(v, where) for v in m.groups()[1:] if v is not None]
            if len(values) != len(shape.columns) or len(extras) != len(shape.extras):
                raise TextError(f"{where}: column header {head!r} does not fit the grid")
            heads.append(values + extras)
        for line in lines[1:]:
            cells = table_cells(line)
            if len(cells) != len(heads) + 1:
                raise TextError(f"{where}: {line!r} has {len(cells) - 1} cells for {len(heads)} columns")
            for label in cells[0].split(";"):
                label_values = [integer(v, where) for v in label.split("/")]
                if len(label_values) != len(shape.labels):
                    raise TextError(f"{where}: label {label!r} does not fit {shape.labels}")
                for head, cell in zip(heads, cells[1:]):
                    if cell == "-":
                        continue
                    cell_values = [integer(v, where) for v in re.split(r"[/,]", cell)]
                    if len(cell_values) != len(shape.cells):
                        raise TextError(f"{where}: cell {cell!r} does not fit {shape.cells}")
                    row = dict(zip(shape.labels + shape.columns + shape.extras + shape.cells,
                                   label_values + head + cell_values))
                    for target, source in shape.negated:
                        row[target] = -row[source]
                    row.update(fixed)
                    write.rows.append(tuple(row[c] for c in write.columns))


def strip_comment(line):
    return line.split("#", 1)[0].rstrip() if not line.lstrip().startswith("|") else line.rstrip()


def skip_blank(lines, i):
    while i < len(lines) and not strip_comment(lines[i]).strip():
        i += 1
    return i


def parse_family(text, name):
    profiles = []
    lines = text.splitlines()
    i = 0

    def take_table(start):
        """The table lines from start (the header, then the rows without the separator line)."""
        j = start
        table = []
        while j < len(lines) and lines[j].lstrip().startswith("|"):
            if not is_separator(lines[j]):
                table.append(lines[j])
            j += 1
        if len(table) < 2:
            raise TextError(f"{name}:{start + 1}: a table needs a header and a row")
        return table, j

    while i < len(lines):
        where = f"{name}:{i + 1}"
        line = strip_comment(lines[i]).strip()
        i += 1
        if not line:
            continue
        word, _, rest = line.partition(" ")
        if word == "profile":
            m = re.fullmatch(r"(\w+)\s*:\s*(\w+)", rest)
            if not m:
                raise TextError(f"{where}: expected 'profile CLASS : PARENT'")
            profiles.append(Profile(m.group(1), m.group(2), where))
            continue
        if not profiles:
            raise TextError(f"{where}: {word} outside a profile")
        profile = profiles[-1]
        if word == "set":
            for bit in rest.split():
                b = integer(bit, where)
                if not 0 <= b < 128:
                    raise TextError(f"{where}: bit {b} is out of range")
                profile.set[b // 64] |= 1 << (b % 64)
        elif word in ("word0", "word1"):
            index = int(word[-1])
            m = re.fullmatch(r"=\s*(\w+)|(?:and\s+(\w+))?\s*(?:or\s+(\w+))?", rest.strip())
            if not m or not any(m.groups()):
                raise TextError(f"{where}: expected '= X', 'and X', 'or Y' or 'and X or Y'")
            if m.group(1):
                keep, add = 0, integer(m.group(1), where)
            else:
                keep = integer(m.group(2), where) if m.group(2) else ALL_BITS
                add = integer(m.group(3), where) if m.group(3) else 0
            # Composed with what the class did before: ((w & k1) | s1) & k2 | s2.
            profile.keep[index] &= keep
            profile.set[index] = (profile.set[index] & keep) | add
        elif word == "field":
            parts = rest.split()
            if len(parts) != 2 or parts[0] not in FIELDS:
                raise TextError(f"{where}: expected 'field MEMBER VALUE' with one of {sorted(FIELDS)}")
            profile.fields.append((FIELDS[parts[0]], integer(parts[1], where)))
        elif word in ("erase", "again"):
            profile.writes.append(Write(rest.strip(), word, where))
        elif word in ("values", "table", "grid"):
            head, _, body = rest.partition(":")
            parts = head.split()
            if len(parts) != 2 or parts[1] not in ("new", "replaces"):
                raise TextError(f"{where}: expected '{word} KEY new|replaces'")
            write = Write(parts[0], parts[1], where)
            if word == "values":
                parse_value_list(write, body, where)
            elif word == "table":
                table, i = take_table(i)
                parse_plain_table(write, table, where)
            else:
                shape = GridShape(body, where)
                blocks = []
                while True:
                    # Each grid table, with the selectors a "with" line before it fixes; blank lines between.
                    j = skip_blank(lines, i)
                    probe = strip_comment(lines[j]).strip() if j < len(lines) else ""
                    fixed = {}
                    if probe.startswith("with "):
                        for pair in probe[5:].split():
                            key, _, value = pair.partition("=")
                            fixed[key] = integer(value, f"{name}:{j + 1}")
                        j = skip_blank(lines, j + 1)
                    elif blocks:
                        break
                    if j >= len(lines) or not lines[j].lstrip().startswith("|"):
                        break
                    table, i = take_table(j)
                    blocks.append((fixed, table))
                if not blocks:
                    raise TextError(f"{where}: the grid has no table")
                parse_grid(write, shape, blocks, where)
            profile.writes.append(write)
        else:
            raise TextError(f"{where}: unknown line {line!r}")
    return profiles


def check_rows(write):
    if "_VAL" not in write.columns:
        raise TextError(f"{write.line}: {write.key} has no _VAL")
    if not write.rows:
        raise TextError(f"{write.line}: {write.key} has no rows")
    if write.columns == ["_VAL"]:
        return
    selectors = [i for i, c in enumerate(write.columns) if c in SELECTORS]
    seen = set()
    for row in write.rows:
        key = tuple(row[i] for i in selectors)
        if key in seen:
            raise TextError(f"{write.line}: {write.key} has two rows with the selectors {key}")
        seen.add(key)


def resolve(profiles):
    """Checks each class's writes against its parent's table; returns each class's table (key -> Write)."""
    tables = {BASE_CLASS: {}}
    for profile in profiles:
        if profile.name in tables:
            raise TextError(f"{profile.line}: {profile.name} is given twice")
        if profile.parent not in tables:
            raise TextError(f"{profile.line}: the parent {profile.parent} is not given above")
        table = dict(tables[profile.parent])
        written = set()
        for write in profile.writes:
            if write.key in written:
                raise TextError(f"{write.line}: {profile.name} writes {write.key} twice")
            written.add(write.key)
            present = write.key in table
            if write.kind == "erase":
                if not present:
                    raise TextError(f"{write.line}: {write.key} is not there to erase")
                del table[write.key]
                continue
            if write.kind == "again":
                if not present:
                    raise TextError(f"{write.line}: {write.key} is not there to write again")
                write.symbol = table[write.key].symbol
                write.columns = table[write.key].columns
                continue
            if present != (write.kind == "replaces"):
                raise TextError(f"{write.line}: {write.key} is marked {write.kind} but is "
                                f"{'already' if present else 'not'} in the parent's table")
            check_rows(write)
            write.symbol = f"k{profile.short}_{write.key}"
            table[write.key] = write
        tables[profile.name] = table
    return tables


def wrapped(items, first="    ", rest="    ", separator=", ", end=","):
    """The items on lines of at most 120 characters, each line but the first led by rest."""
    lines, line = [], first
    for index, item in enumerate(items):
        piece = item + (separator if index + 1 < len(items) else end)
        if len(line) + len(piece.rstrip()) > 120 and line.strip():
            lines.append(line.rstrip())
            line = rest
        line += piece
    lines.append(line.rstrip())
    return lines


def render(profiles, family):
    out = [
        f"// Generated by tools/models/make_profiles.py from tools/models/{family}.txt: do not edit.",
        "// Per profile class, what its constructor adds: the mask operations, the field values and the table",
        "// writes, each list of rows stored row by row with its columns.",
        "",
    ]
    columns = {}
    for profile in profiles:
        for write in profile.writes:
            if write.kind != "erase" and tuple(write.columns) not in columns:
                columns[tuple(write.columns)] = f"kColumns{len(columns)}"
    for cols, symbol in columns.items():
        out.append(f"constexpr const char* {symbol}[] = {{")
        out += wrapped([f'"{c}"' for c in cols])
        out.append("};")
    for profile in profiles:
        out += ["", f"// {profile.name}"]
        for write in profile.writes:
            if write.kind not in ("new", "replaces"):
                continue
            if write.columns == ["_VAL"]:
                if any(write.names):
                    out += wrapped([n or "-" for n in write.names], f"// {write.key}: ", "// ", " ", "")
                out.append(f"constexpr std::int64_t {write.symbol}[] = {{")
                out += wrapped([str(row[0]) for row in write.rows])
                out.append("};")
                continue
            out.append(f"constexpr std::int64_t {write.symbol}[] = {{  // {len(write.rows)} rows")
            out += ["    " + ", ".join(str(v) for v in row) + "," for row in write.rows]
            out.append("};")
        writes = []
        for write in profile.writes:
            if write.kind == "erase":
                writes.append(f'    {{"{write.key}", TableWrite::kErase, {{}}, {{}}}},')
            else:
                writes.append(f'    {{"{write.key}", TableWrite::kStore, {columns[tuple(write.columns)]}, '
                              f'{write.symbol}}},')
        if writes:
            out.append(f"constexpr TableWrite k{profile.short}Writes[] = {{")
            out += writes
            out.append("};")
        if profile.fields:
            out.append(f"constexpr ProfileFieldValue k{profile.short}Fields[] = {{")
            out += wrapped([f"{{ProfileField::{f}, {v}}}" for f, v in profile.fields])
            out.append("};")
        keep = ", ".join(f"0x{w:X}u" for w in profile.keep)
        add = ", ".join(f"0x{w:X}u" for w in profile.set)
        fields = f"k{profile.short}Fields" if profile.fields else "{}"
        writes = f"k{profile.short}Writes" if writes else "{}"
        out.append(f"constexpr ProfileStep k{profile.short}Step = {{")
        out.append(f"    {{{keep}}}, {{{add}}}, {fields}, {writes},")
        out.append("};")
    return "\n".join(out) + "\n"


def generate(source, family):
    with open(source, encoding="utf-8") as f:
        profiles = parse_family(f.read(), os.path.basename(source))
    resolve(profiles)
    return render(profiles, family)


def main(argv):
    only_check = "--check" in argv[1:]
    args = [a for a in argv[1:] if a != "--check"]
    if len(args) % 2:
        print("make_profiles.py: give pairs of FAMILY_TXT OUTPUT_INC", file=sys.stderr)
        return 1
    pairs = list(zip(args[::2], args[1::2])) or [
        (os.path.join(HERE, f + ".txt"), os.path.join(SOURCE_ROOT, "app", "models", "src", f + "Data.inc"))
        for f in FAMILIES]
    status = 0
    for source, target in pairs:
        family = os.path.splitext(os.path.basename(source))[0]
        try:
            output = generate(source, family)
        except (OSError, TextError) as error:
            print(f"make_profiles.py: {error}", file=sys.stderr)
            return 1
        if only_check:
            try:
                with open(target, encoding="utf-8") as f:
                    same = f.read() == output
            except OSError:
                same = False
            if not same:
                print(f"make_profiles.py: {target} is out of date", file=sys.stderr)
                status = 1
            continue
        with open(target, "w", encoding="utf-8") as f:
            f.write(output)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
