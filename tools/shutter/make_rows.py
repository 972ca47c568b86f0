#!/usr/bin/env python3
"""Writes platform/src/ShutterSpeedRows.inc, the rows of the shutter-speed table.

Every number is computed with exact integer arithmetic (no floating point), so that a value just below an
integer is never rounded the wrong way:
  - an APEX code is floor(10^6 x 2^(-n/g)) for step n on a grid of g steps per doubling;
  - a D value is 2^(a - j/s) rounded half up to one decimal;
  - an exposure time is floor(10^6 x t + 1/2) microseconds for the duration t that the name shows.

Usage: tools/shutter/make_rows.py [OUTPUT]   (default: platform/src/ShutterSpeedRows.inc beside this tree)
"""

import os
import sys
from fractions import Fraction

# In both lists a trailing "s" stands for the closing double-quote sign of a seconds or minutes name.
# Each entry is "name n" (an APEX step) or "name code C" (a fixed code).

# Sixth-stop grid, fastest to slowest.
SIXTH_STOPS = """
1/180000 105; 1/160000 104; 1/128000 102; 1/102400 100; 1/80000 98; 1/64000 96; 1/64000 96; 1/51200 94;
1/53000 94; 1/40000 92; 1/32000 90; 1/25600 88; 1/24000 87; 1/20000 86; 1/16000 84; 1/12800 82; 1/12000 81;
1/10000 80; 1/8000 78; 1/6400 76; 1/6000 75; 1/5000 74; 1/4000 72; 1/3200 70; 1/3000 69; 1/2500 68; 1/2000 66;
1/1600 64; 1/1500 63; 1/1250 62; 1/1000 60; 1/800 58; 1/750 57; 1/640 56; 1/500 54; 1/400 52; 1/350 51;
1/320 50; 1/250 48; 1/200 46; 1/180 45; 1/160 44; 1/125 42; 1/100 40; 1/90 39; 1/80 38; 1/60 36; 1/50 34;
1/45 33; 1/40 32; 1/30 30; 1/25 28; 1/20 27; 1/20 26; 1/15 24; 1/13 22; 1/10 21; 1/10 20; 1/8 18; 1/6 16;
1/6 15; 1/5 14; 1/4 12; 1/3 10; 1/3 9; 1/2.5 8; 1/2 6; 1/1.6 4; 1/1.5 3; 1/1.3 2; 1s 0; 1.3s -2; 1.5s -3;
1.5s -4; 1.6s -4; 2s -6; 2.5s -8; 3s -9; 3s -10; 4s -12; 5s -14; 6s -15; 6.5s -16; 8s -18; 10s -20; 10s -21;
13s -22; 15s -24; 20s -26; 20s -27; 25s -28; 30s -30; 35s code 35000000; 40s code 40000000; 40s -32;
45s code 45000000; 50s code 50000000; 50s -34; 55s code 55000000; 60s code 60000000; 60s -36; 80s -38;
100s -40; 2'00s code 64000030; 140s -42; 170s -44; 210s -46; 4'00s code 64000060; 250s -48; 320s -50;
420s -52; 8'00s code 64000090; 500s -54; 640s -56; 850s -58; 15'00s code 64000120; 1000s -60; 1300s -62;
1700s -64; 30'00s code 64000150; 2000s -66; 60'00s code 64000180
"""

# Thirtieth-stop grid, slowest to fastest; the codes are negated.
THIRTIETH_STOPS = """
2000s -330; 1900s -327; 1800s -325; 1700s -320; 1600s -318; 1500s -315; 1400s -312; 1300s -310; 1200s -305;
1100s -303; 1000s -300; 950s -297; 900s -295; 850s -290; 800s -288; 750s -285; 680s -282; 640s -280;
600s -275; 550s -273; 500s -270; 480s -267; 450s -265; 420s -260; 400s -258; 350s -255; 340s -252;
320s -250; 300s -245; 280s -243; 250s -240; 240s -237; 220s -235; 210s -230; 200s -228; 180s -225;
170s -220; 160s -215; 150s -213; 140s -210; 125s -207; 120s -205; 110s -200; 100s -198; 90s -195; 85s -192;
80s -190; 75s -185; 70s -183; 60s -180; 58s -177; 56s -175; 52s -170; 50s -168; 45s -165; 42s -162;
40s -160; 38s -155; 34s -153; 30s -150; 28s -147; 27s -145; 26s -140; 25s -138; 20s -135; 18s -125;
17s -123; 15s -120; 14s -115; 13s -110; 12s -108; 10s -105; 9s -95; 8.5s -93; 8s -90; 7.5s -87; 7s -85;
6.5s -80; 6s -78; 5.3s -72; 5s -70; 4.5s -65; 4.3s -63; 4s -60; 3.7s -57; 3.5s -55; 3.2s -50; 3.1s -48;
3s -45; 2.6s -42; 2.5s -40; 2.3s -35; 2.1s -33; 2s -30; 1.9s -27; 1.8s -25; 1.7s -20; 1.6s -18; 1.5s -15;
1.4s -12; 1.3s -10; 1.2s -5; 1.1s -3; 1s 0; 1/1.1 3; 1/1.2 5; 1/1.3 10; 1/1.4 12; 1/1.5 15; 1/1.6 18;
1/1.7 20; 1/1.8 25; 1/1.9 27; 1/2 30; 1/2.1 33; 1/2.3 35; 1/2.5 40; 1/2.6 42; 1/2.8 45; 1/3 48; 1/3.1 50;
1/3.2 55; 1/3.5 57; 1/4 60; 1/4.3 63; 1/4.5 65; 1/5 70; 1/5.3 72; 1/6 75; 1/6.5 80; 1/7 85; 1/7.5 87;
1/8 90; 1/8.5 93; 1/9 95; 1/10 100; 1/12 108; 1/13 110; 1/14 115; 1/15 117; 1/17 123; 1/18 125; 1/20 130;
1/25 138; 1/26 140; 1/27 145; 1/28 147; 1/30 150; 1/34 153; 1/38 155; 1/40 160; 1/42 162; 1/45 165;
1/50 168; 1/52 170; 1/56 175; 1/58 177; 1/60 180; 1/70 183; 1/75 185; 1/80 190; 1/85 192; 1/90 195;
1/100 198; 1/105 200; 1/110 205; 1/120 207; 1/125 210; 1/140 213; 1/150 215; 1/160 220; 1/170 222;
1/180 225; 1/200 228; 1/210 230; 1/220 235; 1/240 237; 1/250 240; 1/280 243; 1/300 245; 1/320 250;
1/340 252; 1/350 255; 1/400 258; 1/420 260; 1/450 265; 1/480 267; 1/500 270; 1/550 273; 1/600 275;
1/640 280; 1/680 282; 1/750 285; 1/800 288; 1/850 290; 1/900 295; 1/950 297; 1/1000 300; 1/1100 303;
1/1250 305; 1/1300 310; 1/1400 312; 1/1500 315; 1/1600 318; 1/1700 320; 1/1800 325; 1/1900 327;
1/2000 330; 1/2200 333; 1/2400 335; 1/2500 340; 1/2700 342; 1/2900 345; 1/3000 348; 1/3200 350;
1/3500 355; 1/3800 357; 1/4000 360; 1/4400 363; 1/4700 365; 1/5000 370; 1/5400 372; 1/5800 375;
1/6000 378; 1/6400 380; 1/7000 385; 1/7500 387; 1/8000 390; 1/8500 393; 1/9000 395; 1/10000 400;
1/10500 402; 1/11000 405; 1/12000 408; 1/13000 410; 1/14000 415; 1/15000 417; 1/16000 420; 1/17000 423;
1/18000 425; 1/20000 430; 1/22000 432; 1/23000 435; 1/25000 438; 1/26000 440; 1/28000 445; 1/30000 447;
1/32000 450; 1/35000 453; 1/38000 454; 1/40000 459; 1/43000 461; 1/46000 465; 1/50000 467; 1/53000 470;
1/57000 474; 1/60000 477; 1/64000 480; 1/80000 489; 1/102400 502; 1/128000 513; 1/160000 519; 1/180000 527
"""

# Steps per doubling of the D series: 8192 to 4096 in 4 steps, then 8, 16, ... 256 down to 64.
D_STEPS = [(13, 4), (12, 8), (11, 16), (10, 32), (9, 64), (8, 128), (7, 256)]
D_SLOW_STEPS = 256      # per doubling below 64
D_LOWEST_TENTHS = 500   # the series stops before a value below 50.0

BULB_CODE = -1
D_CODE_BASE = 1_000_000_000
EXPECTED_ROWS = 1586
EXPECTED_DUPLICATE_CODES = {15, 19, 1587401}
# The one row whose exposure time does not follow its name.
EXPOSURE_EXCEPTIONS = {"1/12800": 77}


def iroot(x, k):
    """The largest integer r >= 0 with r^k <= x."""
    if x < 0:
        raise ValueError("negative radicand")
    if x < 2:
        return x
    r = 1 << ((x.bit_length() + k - 1) // k)  # an upper bound
    while True:
        s = ((k - 1) * r + x // r ** (k - 1)) // k
        if s >= r:
            break
        r = s
    while r ** k > x:
        r -= 1
    while (r + 1) ** k <= x:
        r += 1
    return r


def floor_scaled_power_of_two(k, p, q):
    """floor(k x 2^(p/q)) for integers k > 0, q > 0, exactly."""
    base = k ** q
    x = base << p if p >= 0 else base >> -p  # c^q <= k^q 2^p  <=>  c^q <= floor(k^q 2^p)
    return iroot(x, q)


def apex_code(n, g):
    return floor_scaled_power_of_two(10 ** 6, -n, g)


def d_tenths(a, j, s):
    """2^(a - j/s) rounded half up to one decimal, in tenths: floor(10 D + 1/2) = floor((floor(20 D) + 1) / 2)."""
    twenty_d = floor_scaled_power_of_two(20, a * s - j, s)
    return (twenty_d + 1) // 2


def name_duration(name):
    """The duration in seconds that a display name shows, exactly."""
    if name.startswith("1/"):
        return 1 / Fraction(name[2:])
    if not name.endswith('"'):
        raise ValueError(name)
    body = name[:-1]
    if "'" in body:
        minutes, seconds = body.split("'")
        return Fraction(int(minutes) * 60 + int(seconds))
    return Fraction(body)


def exposure_us(name):
    if name in EXPOSURE_EXCEPTIONS:
        return EXPOSURE_EXCEPTIONS[name]
    t = name_duration(name) * 10 ** 6 + Fraction(1, 2)
    return t.numerator // t.denominator


def parse_list(text, g, sign):
    rows = []
    for item in text.replace("\n", " ").split(";"):
        fields = item.split()
        if not fields:
            continue
        name = fields[0]
        if name.endswith("s"):
            name = name[:-1] + '"'
        if len(fields) == 3 and fields[1] == "code":
            code = int(fields[2])
        elif len(fields) == 2:
            code = apex_code(int(fields[1]), g)
        else:
            raise ValueError(item)
        rows.append((sign * code, exposure_us(name), name))
    return rows


def d_series():
    tenths = [8192 * 10]
    for a, s in D_STEPS:
        tenths += [d_tenths(a, j, s) for j in range(1, s + 1)]
    j = 1
    while True:
        t = d_tenths(6, j, D_SLOW_STEPS)
        if t < D_LOWEST_TENTHS:
            break
        tenths.append(t)
        j += 1
    return tenths


def d_rows(sign):
    rows = []
    for t in d_series():
        name = "1/%d.%d" % (t // 10, t % 10)
        rows.append((sign * (D_CODE_BASE + 10 * t), exposure_us(name), name))
    return rows


def build_rows():
    rows = parse_list(SIXTH_STOPS, 6, 1)
    rows.append((BULB_CODE, -1, "BULB"))
    rows += d_rows(1)
    rows += parse_list(THIRTIETH_STOPS, 30, -1)
    rows += d_rows(-1)
    return rows


def check(rows):
    assert len(rows) == EXPECTED_ROWS, len(rows)
    assert len(parse_list(SIXTH_STOPS, 6, 1)) == 122
    assert len(parse_list(THIRTIETH_STOPS, 30, -1)) == 263
    assert len(d_series()) == 600
    seen, dups = set(), set()
    for code, _, name in rows:
        assert 0 < len(name) <= 8, name
        if code in seen:
            dups.add(code)
        seen.add(code)
    assert dups == EXPECTED_DUPLICATE_CODES, dups


def c_string(name):
    return '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "platform", "src",
                                                              "ShutterSpeedRows.inc")
    rows = build_rows()
    check(rows)
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write("// Generated by tools/shutter/make_rows.py with exact arithmetic; do not edit by hand.\n")
        f.write("// The shutter-speed rows in table order: {code, exposure time in microseconds, display name}.\n")
        for code, us, name in rows:
            f.write("{%d, %d, %s},\n" % (code, us, c_string(name)))


if __name__ == "__main__":
    main()
