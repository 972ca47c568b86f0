#!/usr/bin/env python3
"""Writes the application's value-key tables: app/props/src/PropValueKeyTables.inc (every table, in start-up
order) and app/props/src/ShutterSpeedKeyRows.inc (the rows of the shutter-speed table, which the first file
includes).

The shutter-speed codes are computed with exact integer arithmetic where they follow a rule:
  - standard family: floor(10^6 x 2^(k/3)) for the third stops, floor(10^6 x 2^(k/2)) for the half stops that are
    not third stops, whole seconds and the six minute codes; the rows in ascending exposure time, BULB last;
  - fine family: 1/D s with D = T x 2^(-j/s) rounded half up to one decimal, octave by octave from 8192,
    code 10^9 + 100 D; the fine extended family is the same with negated codes;
  - extended family: the codes are the camera's and are transcribed; each one is checked to lie on the ladder of
    ten exposure steps per octave.
The other tables are transcribed below, one table per entry.

Usage: tools/propkeys/make_rows.py [OUTPUT_DIR]   (default: app/props/src beside this tree)
"""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def _load_exact_arithmetic():
    """The exact floor(k x 2^(p/q)) of the platform layer's shutter table generator."""
    spec = importlib.util.spec_from_file_location("platform_shutter_rows",
                                                  os.path.join(HERE, "..", "shutter", "make_rows.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.floor_scaled_power_of_two


floor_scaled_power_of_two = _load_exact_arithmetic()

# ---------------------------------------------------------------------------------------------------------------
# Shutter speeds

STANDARD_PREFIX = "KVCamera_ShutterSpeed_"
FINE_PREFIX = "KVCamera_HFFShutterSpeed_1_"
EXTENDED_PREFIX = "KVCamera_ShutterSpeedX_"
FINE_EXTENDED_PREFIX = "KVCamera_HFFShutterSpeedX_1_"

# Standard family suffixes in row order ("_" a fraction bar, "P" a decimal point). The suffixes are rounded
# texts, so they are listed; the codes come from the rules below.
STANDARD_SUFFIXES = """
1_180000 1_160000 1_128000 1_102400 1_80000 1_64000 1_51200 1_40000 1_32000 1_25600 1_24000 1_20000 1_16000 1_12800
1_12000 1_10000 1_8000 1_6400 1_6000 1_5000 1_4000 1_3200 1_3000 1_2500 1_2000 1_1600 1_1500 1_1250 1_1000 1_800
1_750 1_640 1_500 1_400 1_350 1_320 1_250 1_200 1_180 1_160 1_125 1_100 1_90 1_80 1_60 1_50 1_45 1_40 1_30 1_25 1_20
1_15 1_13 1_10 1_8 1_6 1_5 1_4 1_3 1_2P5 1_2 1_1P6 1_1P5 1_1P3 1 1P3 1P5 1P5 1P6 2 2P5 3 4 5 6P5 8 10 13 15 20 25 30
35S 40S 40 45S 50S 50 55S 60S 60 80 100 2M 125 160 200 4M 250 320 400 8M 500 640 800 15M 1000 30M 60M BULB
"""
THIRD_STOPS = range(-52, 31)
HALF_STOPS = (-35, -29, -27, -25, -23, -21, -19, -17, -15, -13, -11, -1, 1)
WHOLE_SECONDS = {"35S": 35, "40S": 40, "45S": 45, "50S": 50, "55S": 55, "60S": 60}
MINUTES = ("2M", "4M", "8M", "15M", "30M", "60M")
MINUTE_CODE_BASE = 64_000_000
BULB_CODE = -1
# A row that repeats the code of the row before it (1.5 s and 1.6 s share 2^(2/3) s).
REPEATED_CODE_SUFFIXES = {"1P6"}

# Extended family in row order (suffix code), longest exposure first.
EXTENDED_ROWS = """
2000 -2048000000; 1900 -1910851566; 1800 -1824560574; 1700 -1625498677; 1600 -1552093764; 1500 -1448154687;
1400 -1351176100; 1300 -1290159155; 1200 -1149401137; 1100 -1097496025; 1000 -1024000000; 950 -955425783;
900 -912280287; 850 -812749338; 800 -776046882; 750 -724077343; 680 -675588050; 640 -645079577; 600 -574700568;
550 -548748012; 500 -512000000; 480 -477712891; 450 -456140143; 420 -406374669; 400 -388023441; 350 -362038671;
340 -337794025; 320 -322539788; 300 -287350284; 280 -274374006; 250 -256000000; 240 -238856445; 220 -228070071;
210 -203187334; 200 -194011720; 180 -181019335; 170 -161269894; 160 -143675142; 150 -137187003; 140 -128000000;
125 -119428222; 120 -114035035; 110 -101593667; 100 -97005860; 90 -90509667; 85 -84448506; 80 -80634947;
75 -71837571; 70 -68593501; 60 -64000000; 58 -59714111; 56 -57017517; 52 -50796833; 50 -48502930; 45 -45254833;
42 -42224253; 40 -40317473; 38 -35918785; 34 -34296750; 30 -32000000; 28 -29857055; 27 -28508758; 26 -25398416;
25 -24251465; 20 -22627416; 18 -17959392; 17 -17148375; 15 -16000000; 14 -14254379; 13 -12699208; 12 -12125732;
10 -11313708; 9 -8979696; 8P5 -8574187; 8 -8000000; 7P5 -7464263; 7 -7127189; 6P5 -6349604; 6 -6062866;
5P3 -5278031; 5 -5039684; 4P5 -4489848; 4P3 -4287093; 4 -4000000; 3P7 -3732131; 3P5 -3563594; 3P2 -3174802;
3P1 -3031433; 3 -2828427; 2P6 -2639015; 2P5 -2519842; 2P3 -2244924; 2P1 -2143546; 2 -2000000; 1P9 -1866065;
1P8 -1781797; 1P7 -1587401; 1P6 -1515716; 1P5 -1414213; 1P4 -1319507; 1P3 -1259921; 1P2 -1122462; 1P1 -1071773;
1 -1000000; 1_1P1 -933032; 1_1P2 -890898; 1_1P3 -793700; 1_1P4 -757858; 1_1P5 -707106; 1_1P6 -659753; 1_1P7 -629960;
1_1P8 -561231; 1_1P9 -535886; 1_2 -500000; 1_2P1 -466516; 1_2P3 -445449; 1_2P5 -396850; 1_2P6 -378929;
1_2P8 -353553; 1_3 -329876; 1_3P1 -314980; 1_3P2 -280615; 1_3P5 -267943; 1_4 -250000; 1_4P3 -233258; 1_4P5 -222724;
1_5 -198425; 1_5P3 -189464; 1_6 -176776; 1_6P5 -157490; 1_7 -140307; 1_7P5 -133971; 1_8 -125000; 1_8P5 -116629;
1_9 -111362; 1_10 -99212; 1_12 -82469; 1_13 -78745; 1_14 -70153; 1_15 -66985; 1_17 -58314; 1_18 -55681; 1_20 -49606;
1_25 -41234; 1_26 -39372; 1_27 -35076; 1_28 -33492; 1_30 -31250; 1_34 -29157; 1_38 -27840; 1_40 -24803; 1_42 -23683;
1_45 -22097; 1_50 -20617; 1_52 -19686; 1_56 -17538; 1_58 -16746; 1_60 -15625; 1_70 -14578; 1_75 -13920; 1_80 -12401;
1_85 -11841; 1_90 -11048; 1_100 -10308; 1_105 -9843; 1_110 -8769; 1_120 -8373; 1_125 -7812; 1_140 -7289;
1_150 -6960; 1_160 -6200; 1_170 -5920; 1_180 -5524; 1_200 -5154; 1_210 -4921; 1_220 -4384; 1_240 -4186; 1_250 -3906;
1_280 -3644; 1_300 -3480; 1_320 -3100; 1_340 -2960; 1_350 -2762; 1_400 -2577; 1_420 -2460; 1_450 -2192; 1_480 -2093;
1_500 -1953; 1_550 -1822; 1_600 -1740; 1_640 -1550; 1_680 -1480; 1_750 -1381; 1_800 -1288; 1_850 -1230; 1_900 -1096;
1_950 -1046; 1_1000 -976; 1_1100 -911; 1_1250 -870; 1_1300 -775; 1_1400 -740; 1_1500 -690; 1_1600 -644; 1_1700 -615;
1_1800 -548; 1_1900 -523; 1_2000 -488; 1_2200 -455; 1_2400 -435; 1_2500 -387; 1_2700 -370; 1_2900 -345; 1_3000 -322;
1_3200 -307; 1_3500 -274; 1_3800 -261; 1_4000 -244; 1_4400 -227; 1_4700 -217; 1_5000 -193; 1_5400 -185; 1_5800 -172;
1_6000 -161; 1_6400 -153; 1_7000 -137; 1_7500 -130; 1_8000 -122; 1_8500 -113; 1_9000 -108; 1_10000 -96; 1_10500 -92;
1_11000 -86; 1_12000 -80; 1_13000 -76; 1_14000 -68; 1_15000 -65; 1_16000 -61; 1_17000 -56; 1_18000 -54; 1_20000 -48;
1_22000 -46; 1_23000 -43; 1_25000 -40; 1_26000 -38; 1_28000 -34; 1_30000 -32; 1_32000 -30; 1_35000 -28; 1_38000 -27;
1_40000 -24; 1_43000 -23; 1_46000 -21; 1_50000 -20; 1_53000 -19; 1_57000 -17; 1_60000 -16; 1_64000 -15; 1_80000 -12;
1_102400 -9; 1_128000 -7; 1_160000 -6; 1_180000 -5
"""
# Ten exposure steps per octave, in thirtieths of a stop: offsets 0, 0.1, 1/6, 1/3, 0.4, 0.5, 0.6, 2/3, 5/6, 0.9.
EXTENDED_LADDER = (0, 3, 5, 10, 12, 15, 18, 20, 25, 27)
EXTENDED_LONGEST = 330     # 2^11 s
EXTENDED_SHORTEST = -528   # 2^-17.6 s
EXTENDED_MISSING = 24      # ladder positions in that range without a row

# Fine family: (octave start, steps in the octave, rows taken); the last octave stops after 92 rows.
FINE_OCTAVES = ((8192, 4, 4), (4096, 8, 8), (2048, 16, 16), (1024, 32, 32), (512, 64, 64), (256, 128, 128),
                (128, 256, 256), (64, 256, 92))
FINE_CODE_BASE = 1_000_000_000

FAMILY_ROWS = {"standard": 110, "fine": 600, "extended": 263, "fine extended": 600}

# ---------------------------------------------------------------------------------------------------------------
# The other key tables, in start-up order. An entry starts at the left margin with the table's name, its key
# prefix and its row count (+N: N spare end rows for rows added at run time); its rows follow as "suffix code"
# items, a lone number being both suffix and code, or "= TABLE" for the rows of an earlier table under this
# table's prefix. "-" is no prefix.
KEY_TABLES = """
AEModeKeyTable KVCamera_AEMode_ 4:
    P 6, S 4, A 3, M 1
BulbShootKeyTable - 0:
SensitivityKeyTable KVCamera_ISO_Sensitivity_ 45:
    102400, 80000, 64000, 51200, 40000, 32000, 25600, 20000, 16000, 12800, 10000, 8000, 6400, 5000, 4000, 3200,
    2500, 2000, 1600, 1250, 1000, 800, 640, 500, 400, 320, 250, 200, 160, 125, 100, 80, 64, 60, 50, AUTO_6400 -6400,
    AUTO_3200 -3200, AUTO_1600 -1600, AUTO_800 -800, AUTO_400 -400, AUTO_1 -1, AUTO_2 -2, AUTO_3 -3, AUTO_4 -4,
    AUTO -10
WBModeKeyTable KVCamera_WBMode_ 16:
    AUTO_STRONG 0x8020, AUTO 0x2, AUTO_WEAK 0x8021, CUSTOM1 0x8008, CUSTOM2 0x8009, CUSTOM3 0x800A, CUSTOM4 0x800B,
    CUSTOM5 0x800C, COLORTEMP 0x8007, DAYLIGHT 0x4, SHADE 0x8006, FLUORESCENT1 0x8001, FLUORESCENT2 0x8002,
    FLUORESCENT3 0x8003, INCANDESCENT 0x6, UNDER_WATER 0x8
WBColorTempKeyTable KVCamera_WBColorTemp_ 31:
    2500, 2550, 2650, 2700, 2800, 2850, 2950, 3000, 3100, 3200, 3300, 3400, 3600, 3700, 3800, 4000, 4200, 4300,
    4500, 4800, 5000, 5300, 5600, 5900, 6300, 6700, 7100, 7700, 8300, 9100, 10000
ExposureBiasKeyTable KVCamera_ExposureBias_ 33:
    -5 -150, -4_2_3 -140, -4_1_3 -130, -4 -120, -3_2_3 -110, -3_1_3 -100, -3 -90, -2_2_3 -80, -2_1_3 -70, -2 -60,
    -1_2_3 -50, -1_1_3 -40, -1 -30, -2_3 -20, -1_3 -10, 0 0, 1_3 10, 2_3 20, 1 30, 1_1_3 40, 1_2_3 50, 2 60,
    2_1_3 70, 2_2_3 80, 3 90, 3_1_3 100, 3_2_3 110, 4 120, 4_1_3 130, 4_2_3 140, 5 150, 1_10 3, 1_6 5
BatteryKeyTable KVCamera_Battery_ 14:
    EMPTY 0, END 1, PREEND 2, HALF 3, FULL 4, HIGH 5, PREEND5 7, 20 8, 40 9, 60 10, 80 11, 100 12, DC_CHARGE 13,
    DC 255
MeteringModeKeyTable3 KVCamera_MeteringMode_ 3:
    AVERAGE 1, MULTI 3, SPOT 4
MeteringModeKeyTable4 KVCamera_MeteringMode_ 4:
    AVERAGE 1, MULTI 3, SPOT 4, WEIGHTED 2
FocusModeKeyTable3 KVCamera_FocusMode_ 3:
    AF-S 0x8001, AF-C 0x8002, MANUAL 0x1
FocusModeKeyTable2 KVCamera_FocusMode_ 2:
    AF-S 0x8001, MANUAL 0x1
ImageSizeKeyTable KVCamera_ImageSize_ 21:
    L_4_3 14, L_3_2 7, L_16_9 8, L_1_1 9, L_65_24 15, L_5_4 16, L_7_6 17, M_4_3 18, M_3_2 4, M_16_9 5, M_1_1 6,
    M_65_24 19, M_5_4 20, M_7_6 21, S_4_3 10, S_3_2 1, S_16_9 2, S_1_1 3, S_65_24 11, S_5_4 12, S_7_6 13
DynamicRangeKeyTable KVCamera_DynamicRange_ 5:
    AUTO 0xFFFF, 100 100, 200 200, 400 400, 800 800
RAWCompressionKeyTable KVCamera_RAWCompression_ 3:
    OFF 1, LOSSLESS 2, LOSSY 3
AFModeKeyTable4 KVCamera_AFMode_ 4:
    SINGLE 0x8001, ZONE 0x8002, WIDETRACKING 0x8003, MULTI 0x2
AFModeKeyTable2 KVCamera_AFMode_ 2:
    SINGLE 0x8001, MULTI 0x2
AFModeKeyTable3 KVCamera_AFMode_ 3:
    SINGLE 0x8001, ZONE 0x8002, WIDETRACKING 0x8003
ImageQualityKeyTable KVCamera_ImageQuality_ 7:
    SUPERFINE 6, FINE 2, NORMAL 3, RAW 1, RAW_SUPERFINE 7, RAW_FINE 4, RAW_NORMAL 5
ImageFormatKeyTable KVCamera_ImageFormat_ 2:
    JPEG 7, HEIF 18
LookModeKeyTable KVCamera_LookMode_ 20:
    AUTO 0x8000, ALDER 1, BIRCH 2, CEDAR 3, DOGWOOD 11, FIR_HI 4, FIR_STD 5, GINKGO 17, HAZEL 19, IVY 16,
    BLEACH_BYPASS 18, JUNIPER 12, JUNIPER_Y 13, JUNIPER_R 14, JUNIPER_G 15, MONOCHRO 6, MONOCHRO_Y 7, MONOCHRO_R 8,
    MONOCHRO_G 9, SEPIA 10
ClarityKeyTable KVCamera_Clarity_ 11:
    P5 50, P4 40, P3 30, P2 20, P1 10, 0 0, M1 -10, M2 -20, M3 -30, M4 -40, M5 -50
BlueEffectKeyTable KVCamera_HueDepth_ 3:
    P2 3, P1 2, 0 1
BlackImageToneKeyTable KVCamera_BlackImageTone_ 19:
    P9 90, P8 80, P7 70, P6 60, P5 50, P4 40, P3 30, P2 20, P1 10, 0 0, M1 -10, M2 -20, M3 -30, M4 -40, M5 -50,
    M6 -60, M7 -70, M8 -80, M9 -90
WideDynamicRangeKeyTable KVCamera_WideDynamicRange_ 4:
    AUTO 0x8000, P2 2, P1 1, 0 0
GrainEffectKeyTable KVCamera_GrainEffect_ 3:
    P2 3, P1 2, OFF 1
ShadowingKeyTable KVCamera_HueDepthEffect_ 3:
    STRONG 3, WEAK 2, OFF 1
SmoothSkinEffectKeyTable KVCamera_SmoothSkinEffect_ 3:
    P2 3, P1 2, OFF 1
HighLightToneKeyTable KVCamera_HighLightTone_ 13:
    P4 40, P3_5 35, P3 30, P2_5 25, P2 20, P1_5 15, P1 10, P0_5 5, 0 0, M0_5 -5, M1 -10, M1_5 -15, M2 -20
ShadowToneKeyTable KVCamera_ShadowTone_ 13:
    = HighLightToneKeyTable
ColorKeyTable KVCamera_Color_ 9:
    P4 40, P3 30, P2 20, P1 10, 0 0, M1 -10, M2 -20, M3 -30, M4 -40
SharpnessKeyTable KVCamera_Sharpness_ 9:
    = ColorKeyTable
NoiseReductionKeyTable KVCamera_NoiseReducation_ 9:
    P4 0x5000, P3 0x6000, P2 0x0, P1 0x1000, 0 0x2000, M1 0x3000, M2 0x4000, M3 0x7000, M4 0x8000
LongExposureNRKeyTable KVCamera_LongExposureNR_ 2:
    ON 1, OFF 2
ColorSpaceKeyTable KVCamera_ColorSpace_ 2:
    sRGB 1, AdobeRGB 2
SportsFinderModeKeyTable KVCamera_CropMode_ 2:
    Off 0, SportsFinder_125 2
LensISSwitchKeyTable KVCamera_LensISSwitch_ 2:
    ON 1, OFF 2
ISModeKeyTable KVCamera_ISMode_ 5:
    CONTINUOUS_MOTION 5, CONTINUOUS 1, SHOOT_MOTION 6, SHOOT 2, OFF 3
CropModeKeyTable KVCamera_CropMode_ 3:
    Off 0x0, 35mm 0x1, Auto 0x8001
DigitalTeleconverterKeyTable KVCamera_DigitalTeleconverter_ 3:
    20 200, 14 140, 10 100
FocusPointKeyTable KVCamera_FocusPoint_ 4:
    13X7 1, 25X13 2, 13X9 3, 25X17 4
FaceEyeDetectionKeyTable KVCamera_FaceEyeDetection_ 5:
    AUTO 2, RIGHT_PRIORITY 3, LEFT_PRIORITY 4, OFF 1, OFFOFF 1
FaceEyeDetectionComboKeyTable KVCamera_FaceEyeDetection_ 5:
    AUTO 0x12, RIGHT_PRIORITY 0x13, LEFT_PRIORITY 0x14, OFF 0x11, OFFOFF 0x21
FaceDetectionKeyTable KVCamera_FaceDetection_ 2:
    ON 1, OFF 2
SubjectDetectionKeyTable KVCamera_DetectionSettings_ 7:
    ANIMAL 2, BIRD 3, CAR 4, BIKE 5, AIRPLANE 6, TRAIN 7, OFF 1
FocusLimiterModeKeyTable KVCamera_FocusLimiterMode_ 4:
    OFF 1, CUSTOM 2, PRISET_1 3, PRISET_2 4
DateTimeDispFormatKeyTable KVCamera_DateTimeDispFormat_ 3 +1:
    YMD 1, DMY 2, MDY 3
DispMModeKeyTable KVCamera_DispMMode_ 3:
    EXPWB 1, WB 2, OFF 3
FrameGuideModeKeyTable KVCamera_FrameGuideMode_ 3:
    GRID_9 1, GRID_24 2, GRID_HD 3
PerformanceKeyTable KVCamera_Performance_ 6:
    Boost_LowLight 3, Boost_Resolution_Priority 4, Boost_Framerate_Priority 5, Boost_AfterImage_Reduction 7,
    Normal 1, Economy 2
PerformanceKeyTable2 KVCamera_Performance_ 5:
    Normal2 1, Boost_AFPriority_Normal 6, Boost_LowLight2 3, Boost_Resolution_Priority2 4,
    Boost_Framerate_Priority2 5
PreAFModeKeyTable KVCamera_PreAFMode_ 2:
    ON 1, OFF 2
DriveModeKeyTable KVCamera_DriveMode_ 16:
    Invalid 0xFFFF, S 4, CH 2, CL 3, BktISO 11, BktWhiteBalance 13, BktAE 10, BktLookMode 12, BktDynamicRange 14,
    BktFocus 15, HDR 9, Panorama 7, MultiExpocure 5, AdvFilter 6, PixelShift 16, Movie 8
ModeKeyTable KVCamera_Mode_ 10:
    StillC1 0x2, StillC2 0x3, StillC3 0x4, StillC4 0x5, StillC5 0x6, StillC6 0x7, StillC7 0x8, StillFilter 0x81,
    StillSP 0xB1, StillAuto 0xF0
LensZoomSpeedKeyTable KVCamera_LensZoomSpeed_ 8:
    1 10, 2 20, 3 30, 4 40, 5 50, 6 60, 7 70, 8 80
"""


# ---------------------------------------------------------------------------------------------------------------
# Shutter-speed families

def standard_rows():
    """(suffix, code) in row order: every rule code sorted by its real exposure time, BULB last."""
    timed = []  # (real exposure time in microseconds, code)
    for k in THIRD_STOPS:
        code = floor_scaled_power_of_two(10 ** 6, k, 3)
        timed.append((code, code))
    for k in HALF_STOPS:
        code = floor_scaled_power_of_two(10 ** 6, k, 2)
        timed.append((code, code))
    for seconds in WHOLE_SECONDS.values():
        timed.append((seconds * 10 ** 6, seconds * 10 ** 6))
    for i, suffix in enumerate(MINUTES, start=1):
        timed.append((int(suffix[:-1]) * 60 * 10 ** 6, MINUTE_CODE_BASE + 30 * i))
    timed.sort()
    assert len({t for t, _ in timed}) == len(timed), "two codes with one exposure time"
    codes = iter([code for _, code in timed] + [BULB_CODE])

    rows = []
    for suffix in STANDARD_SUFFIXES.split():
        rows.append((suffix, rows[-1][1] if suffix in REPEATED_CODE_SUFFIXES else next(codes)))
    assert next(codes, None) is None, "more codes than suffixes"
    for suffix, seconds in WHOLE_SECONDS.items():
        assert dict(rows)[suffix] == seconds * 10 ** 6, suffix
    for i, suffix in enumerate(MINUTES, start=1):
        assert dict(rows)[suffix] == MINUTE_CODE_BASE + 30 * i, suffix
    assert rows[-1] == ("BULB", BULB_CODE)
    return rows


def fine_denominators():
    """The fine family's denominators in tenths, in row order."""
    tenths = []
    for start, steps, taken in FINE_OCTAVES:
        for j in range(taken):
            # 10 D rounded half up: floor(10 D + 1/2) = floor((floor(20 D) + 1) / 2), D = start x 2^(-j/steps)
            twenty_d = floor_scaled_power_of_two(20 * start, -j, steps)
            tenths.append((twenty_d + 1) // 2)
    return tenths


def fine_rows(sign):
    return [("%d.%d" % (t // 10, t % 10)).replace(".", "P") for t in fine_denominators()], \
           [sign * (FINE_CODE_BASE + 10 * t) for t in fine_denominators()]


def extended_rows():
    rows = []
    for item in EXTENDED_ROWS.replace("\n", " ").split(";"):
        suffix, code = item.split()
        rows.append((suffix, int(code)))
    # Every code is -floor(10^6 x 2^(p/30)) for a ladder position p, in descending p.
    ladder = [p for p in range(EXTENDED_LONGEST, EXTENDED_SHORTEST - 1, -1) if p % 30 in EXTENDED_LADDER]
    on_ladder = {-floor_scaled_power_of_two(10 ** 6, p, 30): p for p in ladder}
    positions = []
    for suffix, code in rows:
        assert code in on_ladder, (suffix, code)
        positions.append(on_ladder[code])
    assert positions == sorted(positions, reverse=True) and len(set(positions)) == len(positions)
    assert positions[0] == EXTENDED_LONGEST and positions[-1] == EXTENDED_SHORTEST
    assert len(ladder) - len(rows) == EXTENDED_MISSING, len(ladder) - len(rows)
    return rows


def shutter_rows():
    """(key, code) of every row of the shutter-speed table, in table order."""
    families = {
        "standard": [(STANDARD_PREFIX + s, c) for s, c in standard_rows()],
        "fine": [(FINE_PREFIX + s, c) for s, c in zip(*fine_rows(1))],
        "extended": [(EXTENDED_PREFIX + s, c) for s, c in extended_rows()],
        "fine extended": [(FINE_EXTENDED_PREFIX + s, c) for s, c in zip(*fine_rows(-1))],
    }
    codes_seen = {}
    for family, rows in families.items():
        assert len(rows) == FAMILY_ROWS[family], (family, len(rows))
        for _, code in rows:
            assert codes_seen.setdefault(code, family) == family, ("code in two families", code)
    return [row for rows in families.values() for row in rows]


# ---------------------------------------------------------------------------------------------------------------
# The other tables

def key_tables():
    """Every table of KEY_TABLES as {name, prefix, count, spare, items [(suffix, code text)]}, in order."""
    tables = []
    by_name = {}
    current = None
    for line in KEY_TABLES.strip("\n").split("\n"):
        if not line.startswith(" "):
            head, _, rest = line.partition(":")
            assert not rest.strip(), line
            fields = head.split()
            name, prefix, count = fields[0], fields[1], int(fields[2])
            spare = int(fields[3]) if len(fields) > 3 else 0
            current = {"name": name, "prefix": "" if prefix == "-" else prefix, "count": count,
                       "spare": spare, "items": []}
            tables.append(current)
            by_name[name] = current
            continue
        body = line.strip()
        if body.startswith("= "):
            current["items"] += by_name[body[2:]]["items"]
            continue
        for item in body.rstrip(",").split(","):
            fields = item.split()
            if len(fields) == 1:
                fields = fields * 2
            assert len(fields) == 2, item
            int(fields[1], 0)
            current["items"].append(tuple(fields))
    for table in tables:
        assert len(table["items"]) == table["count"], (table["name"], len(table["items"]))
    return tables


def c_row(key, code):
    return '    {"%s", %s},\n' % (key, code)


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "app", "props", "src")
    banner = "// Generated by tools/propkeys/make_rows.py; do not edit by hand.\n"

    rows = shutter_rows()
    write(os.path.join(out, "ShutterSpeedKeyRows.inc"),
          banner + "// The shutter-speed rows {key, code}: standard, fine, extended and fine extended keys.\n"
          + "".join(c_row(key, code) for key, code in rows))

    text = [banner, "// Every value-key table {key, code} with its end rows, in start-up order.\n"]
    for table in key_tables():
        text.append("\nPropValueKey %s[] = {\n" % table["name"])
        text += [c_row(table["prefix"] + suffix, code) for suffix, code in table["items"]]
        text.append("    {},\n" * (1 + table["spare"]))
        text.append("};\n")
        if table["name"] == "AEModeKeyTable":
            text.append("\nPropValueKey ShutterSpeedKeyTable[] = {\n#include \"ShutterSpeedKeyRows.inc\"\n"
                        "    {},\n};\n")
    write(os.path.join(out, "PropValueKeyTables.inc"), "".join(text))


if __name__ == "__main__":
    main()
