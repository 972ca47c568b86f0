#pragma once
// The API codes that RSDK_GetProp, RSDK_SetProp and RSDK_CapProp take (through the SDK-call interface's
// RVL_GetProp, RVL_SetProp and RVL_CapProp), one name per code. The model-dependent module of the open camera
// answers them; the camera property behind a code is named after it. Each call passes the camera handle, the code,
// the number of following arguments and the arguments as 64-bit words, pointers included.
//
// Names: the property, then _SET, _GET or _CAP for its write, read and capability call.
//
// The camera also lists, among the codes it supports (RSDK_GetDeviceInfoEx), codes of the SDK's own exports; the
// few the application looks for are named at the end.

enum RSDKApiCode : long {
    // Image settings.
    RSDK_API_IMAGE_SIZE_SET = 0x2101,
    RSDK_API_IMAGE_SIZE_GET = 0x2102,
    RSDK_API_SHARPNESS_SET = 0x2103,
    RSDK_API_SHARPNESS_GET = 0x2104,
    RSDK_API_COLOR_SET = 0x2105,
    RSDK_API_COLOR_GET = 0x2106,
    RSDK_API_LOOK_MODE_SET = 0x2121,
    RSDK_API_LOOK_MODE_GET = 0x2122,
    RSDK_API_COLOR_SPACE_SET = 0x2127,
    RSDK_API_COLOR_SPACE_GET = 0x2128,
    RSDK_API_IMAGE_QUALITY_SET = 0x2129,
    RSDK_API_IMAGE_QUALITY_GET = 0x2130,
    RSDK_API_NOISE_REDUCATION_SET = 0x2131,
    RSDK_API_NOISE_REDUCATION_GET = 0x2132,
    RSDK_API_FACE_DETECTION_SETTING_SET = 0x2135,
    RSDK_API_FACE_DETECTION_SETTING_GET = 0x2136,
    RSDK_API_HIGH_LIGHT_TONE_SET = 0x2141,
    RSDK_API_HIGH_LIGHT_TONE_GET = 0x2142,
    RSDK_API_SHADOW_TONE_SET = 0x2143,
    RSDK_API_SHADOW_TONE_GET = 0x2144,
    RSDK_API_LONG_EXPOSURE_NR_SET = 0x2145,
    RSDK_API_LONG_EXPOSURE_NR_GET = 0x2146,
    RSDK_API_RAW_COMPRESSION_SET = 0x2150,
    RSDK_API_RAW_COMPRESSION_GET = 0x2151,
    RSDK_API_GRAIN_EFFECT_SET = 0x2152,
    RSDK_API_GRAIN_EFFECT_GET = 0x2153,
    RSDK_API_SHADOWING_SET = 0x2154,
    RSDK_API_SHADOWING_GET = 0x2155,
    RSDK_API_WIDE_DYNAMIC_RANGE_SET = 0x2156,
    RSDK_API_WIDE_DYNAMIC_RANGE_GET = 0x2157,
    RSDK_API_BLACK_IMAGE_TONE_SET = 0x2158,
    RSDK_API_BLACK_IMAGE_TONE_GET = 0x2159,
    RSDK_API_SMOOTH_SKIN_EFFECT_SET = 0x2162,
    RSDK_API_SMOOTH_SKIN_EFFECT_GET = 0x2163,
    RSDK_API_BLUE_EFFECT_SET = 0x2168,
    RSDK_API_BLUE_EFFECT_GET = 0x2169,
    RSDK_API_COLOR_MONOCHROME_SET = 0x216A,  // 2 values: the two axes
    RSDK_API_COLOR_MONOCHROME_GET = 0x216B,  // 2 values: long*, long*
    RSDK_API_CLARITY_MODE_SET = 0x216C,
    RSDK_API_CLARITY_MODE_GET = 0x216D,
    RSDK_API_COMMAND_DIAL_STATUS_GET = 0x216E,  // 4 values: four long*
    RSDK_API_IMAGE_FORMAT_SET = 0x219E,
    RSDK_API_IMAGE_FORMAT_GET = 0x219F,

    // Capabilities of the image settings, each a value list.
    RSDK_API_IMAGE_SIZE_CAP = 0x2180,
    RSDK_API_SHARPNESS_CAP = 0x2181,
    RSDK_API_COLOR_CAP = 0x2182,
    RSDK_API_LOOK_MODE_CAP = 0x2183,
    RSDK_API_COLOR_SPACE_CAP = 0x2184,
    RSDK_API_IMAGE_QUALITY_CAP = 0x2185,
    RSDK_API_NOISE_REDUCATION_CAP = 0x2186,
    RSDK_API_FACE_DETECTION_SETTING_CAP = 0x2187,
    RSDK_API_HIGH_LIGHT_TONE_CAP = 0x2188,
    RSDK_API_SHADOW_TONE_CAP = 0x2189,
    RSDK_API_LONG_EXPOSURE_NR_CAP = 0x218A,
    RSDK_API_RAW_COMPRESSION_CAP = 0x218F,
    RSDK_API_GRAIN_EFFECT_CAP = 0x2190,
    RSDK_API_SHADOWING_CAP = 0x2191,
    RSDK_API_WIDE_DYNAMIC_RANGE_CAP = 0x2192,
    RSDK_API_SMOOTH_SKIN_EFFECT_CAP = 0x2194,
    RSDK_API_BLUE_EFFECT_CAP = 0x2195,
    RSDK_API_COLOR_MONOCHROME_CAP = 0x2196,  // 4 values: first call the two counts, second the two lists
    RSDK_API_CLARITY_MODE_CAP = 0x2197,
    RSDK_API_IMAGE_FORMAT_CAP = 0x219D,

    // Focus.
    RSDK_API_FOCUS_MODE_SET = 0x2201,  // AF-S 0x8001, AF-C 0x8002, manual 1
    RSDK_API_FOCUS_MODE_GET = 0x2202,
    RSDK_API_AF_MODE_SET = 0x2203,     // 1 value, or 2: AF-setting slot, value
    RSDK_API_AF_MODE_GET = 0x2204,     // 1 value, or 2: AF-setting slot, long*
    RSDK_API_FOCUS_AREA_SET = 0x2205,  // 2 values: AF-setting slot, 24-byte focus-area record*
    RSDK_API_FOCUS_AREA_GET = 0x2206,
    RSDK_API_FOCUS_POS_SET = 0x2207,
    RSDK_API_FOCUS_POS_GET = 0x2208,
    RSDK_API_FOCUS_MODE_CAP = 0x2209,
    RSDK_API_PRE_AF_MODE_SET = 0x2221,
    RSDK_API_PRE_AF_MODE_GET = 0x2222,
    RSDK_API_LENS_IS_SWITCH_GET = 0x2226,
    RSDK_API_IS_MODE_SET = 0x2227,
    RSDK_API_IS_MODE_GET = 0x2228,
    RSDK_API_AF_MODE_CAP = 0x2234,     // 3 values: AF-mode index, long* count, list
    RSDK_API_FOCUS_SIZE_CAP = 0x2235,  // 3 values: 0, then two places of the focus-size record
    RSDK_API_IS_MODE_CAP = 0x223B,
    RSDK_API_FACE_EYE_DETECTION_SETTING_CAP = 0x223D,
    RSDK_API_NUMBER_FOCUS_POINT_CAP = 0x223E,
    RSDK_API_CROP_MODE_CAP = 0x2242,  // also the sports finder mode's
    RSDK_API_FOCUS_LIMITER_MODE_CAP = 0x2244,
    RSDK_API_SUBJECT_DETECTION_SETTING_CAP = 0x2245,
    RSDK_API_SUBJECT_DETECTION_SETTING_SET = 0x2246,
    RSDK_API_SUBJECT_DETECTION_SETTING_GET = 0x2247,
    RSDK_API_FACE_EYE_DETECTION_SETTING_SET = 0x2255,
    RSDK_API_FACE_EYE_DETECTION_SETTING_GET = 0x2256,
    RSDK_API_NUMBER_FOCUS_POINT_SET = 0x2257,
    RSDK_API_NUMBER_FOCUS_POINT_GET = 0x2258,
    RSDK_API_FOCUS_POS_CAP = 0x2259,  // 2 values: the range block
    RSDK_API_MF_ASSIST_MODE_SET = 0x2261,
    RSDK_API_MF_ASSIST_MODE_GET = 0x2262,
    RSDK_API_INTERLOCK_AE_AF_AREA_SET = 0x2265,
    RSDK_API_INTERLOCK_AE_AF_AREA_GET = 0x2266,
    RSDK_API_CROP_MODE_SET = 0x2267,                // also the sports finder mode
    RSDK_API_CROP_MODE_GET = 0x2268,                // 2 values: long* mode, long* second value
    RSDK_API_CROP_AREA_FRAME_INFO_GET = 0x2269,     // 1 value: 64-byte record*
    RSDK_API_FOCUS_LIMITER_POS_SET = 0x226A,        // 2 values
    RSDK_API_FOCUS_LIMITER_GET = 0x226B,            // 1 value: 48-byte area*
    RSDK_API_FOCUS_LIMITER_POSITIONS_GET = 0x226C,  // 2 values: long* lower, 48-byte area*
    RSDK_API_FOCUS_LIMITER_MODE_SET = 0x226D,
    RSDK_API_FOCUS_LIMITER_MODE_GET = 0x226E,
    RSDK_API_DIGITAL_TELECONVERTER_CAP = 0x226F,
    RSDK_API_DIGITAL_TELECONVERTER_SET = 0x2270,
    RSDK_API_DIGITAL_TELECONVERTER_GET = 0x2271,
    RSDK_API_LENS_ZOOM_OPERATION_CAP = 0x2272,  // 4 values: first call the count, second the list
    RSDK_API_LENS_ZOOM_OPERATION = 0x2273,      // 3 values, passed on as given
    RSDK_API_LENS_ZOOM_SPEED_CAP = 0x2279,
    RSDK_API_LENS_ZOOM_SPEED_SET = 0x227A,
    RSDK_API_LENS_ZOOM_SPEED_GET = 0x227B,
    RSDK_API_FOCUS_AREA_CUSTOM_GET = 0x2289,  // 2 values: long*, long*

    // White balance.
    RSDK_API_WB_TUNE_SET = 0x2304,         // 3 values: white-balance mode, first, second
    RSDK_API_WB_TUNE_GET = 0x2305,         // 3 values: white-balance mode, long*, long*
    RSDK_API_WB_TUNE_CAP = 0x2324,         // 5 values: white-balance mode, four outputs
    RSDK_API_CUSTOM_WB_MODE_SET = 0x2353,  // 2 values: mode 0x8008 to 0x800C, 32-byte record*
    RSDK_API_CUSTOM_WB_MODE_GET = 0x2354,

    // Live view.
    RSDK_API_LIVEVIEW_START = 0x3301,
    RSDK_API_LIVEVIEW_STOP = 0x3302,
    RSDK_API_LIVEVIEW_IMAGE_SIZE_SET = 0x3325,
    RSDK_API_LIVEVIEW_IMAGE_SIZE_GET = 0x3326,
    RSDK_API_THROUGH_IMAGE_ZOOM_SET = 0x3327,  // 1 = not zoomed
    RSDK_API_THROUGH_IMAGE_ZOOM_GET = 0x3328,
    RSDK_API_LIVEVIEW_MODE_SET = 0x332F,
    RSDK_API_LIVEVIEW_IMAGE_RATIO_SET = 0x3332,
    RSDK_API_LIVEVIEW_START_LOCAL = 0x3334,
    RSDK_API_LIVEVIEW_FRAME_GET = 0x3335,  // 2 values: long* capacity in, byte count out; the buffer

    // Set-up, media and identity.
    RSDK_API_DATE_TIME_SET = 0x4001,  // 6 values: year, month 1 to 12, day, hour, minute, second
    RSDK_API_DATE_TIME_DISP_FORMAT_SET = 0x4003,
    RSDK_API_DATE_TIME_DISP_FORMAT_GET = 0x4004,
    RSDK_API_RESET_SETTING_SET = 0x4020,
    RSDK_API_FUNCTION_LOCK_GET = 0x4040,
    RSDK_API_FUNCTION_CATEGORY_LOCK_GET = 0x4042,  // 2 values: long*, long*
    RSDK_API_USER_COMMENT_SET = 0x4043,            // 1 value: text
    RSDK_API_USER_COMMENT_GET = 0x4044,            // 1 value: 256-byte buffer
    RSDK_API_COPYRIGHT_SET = 0x4045,               // 2 values: two texts
    RSDK_API_COPYRIGHT_GET = 0x4046,               // 2 values: two buffers
    RSDK_API_FILE_NAME_PREFIX_SET = 0x4047,        // 2 values: kind 1 sRGB or 2 AdobeRGB, text
    RSDK_API_FILE_NAME_PREFIX_GET = 0x4048,        // 2 values: kind, 8-byte buffer
    RSDK_API_BATTERY_GET = 0x4055,                 // 2 values: 6 or 8, then that many long*
    RSDK_API_FORMAT_MEMORY_CARD_SET = 0x4064,
    RSDK_API_MEDIA_CAPACITY_GET = 0x4068,     // 4 values: four long*, or 5: slot 1 to 3, four long*
    RSDK_API_MEDIA_STATUS_GET = 0x4070,       // 1 value: long*, or 2: slot 1 to 3, long*
    RSDK_API_FOLDERNAME_SUFFIX_SET = 0x4074,  // 3 values: 1, text, number
    RSDK_API_FOLDERNAME_SUFFIX_GET = 0x4075,  // 3 values: 1, text buffer, long* number
    RSDK_API_PROP_4076_GET = 0x4076,          // 4 values, passed on as given
    RSDK_API_DISP_M_MODE_SET = 0x4205,
    RSDK_API_DISP_M_MODE_GET = 0x4206,
    RSDK_API_FRAME_GUIDE_MODE_SET = 0x4209,
    RSDK_API_FRAME_GUIDE_MODE_GET = 0x4210,
    RSDK_API_FRAME_GUIDE_GRID_INFO_SET = 0x4211,  // 2 values: half 1 or 2, 112-byte area*
    RSDK_API_FRAME_GUIDE_GRID_INFO_GET = 0x4212,
    RSDK_API_FOCUS_SCALE_UNIT_GET = 0x4216,
    RSDK_API_PRIORITY_VALUE_SET = 0x4219,  // 2 values: index, value
    RSDK_API_PRIORITY_VALUE_GET = 0x4220,  // 2 values: index, long*
    RSDK_API_DISP_M_MODE_CAP = 0x4233,
    RSDK_API_PERFORMANCE_SETTINGS_SET = 0x4262,
    RSDK_API_PERFORMANCE_SETTINGS_GET = 0x4263,
    RSDK_API_PERFORMANCE_SETTINGS_CAP = 0x4266,

    // Codes of exports of their own, which the camera lists when it supports them.
    RSDK_API_RELEASE_EX = 0x1116,           // RSDK_ReleaseEx
    RSDK_API_BACKUP_SETTINGS_SET = 0x1375,  // RSDK_SetBackupSettings
    RSDK_API_DRIVE_MODE_SET = 0x1377,       // RSDK_SetDriveMode
    RSDK_API_MODE_CAP = 0x137A,             // RSDK_CapMode
    RSDK_API_LIVEVIEW_SEAMLESS = 0x332D,    // live view that goes on while the camera shoots
};
