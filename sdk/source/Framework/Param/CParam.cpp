/*
 * Splits three-field texts into integers and looks up the conversion table for a parameter
 * object's API code. Both public parsers share one helper and differ only in the separator.
 */
#include "Framework/Param/CParam.h"

#include <cstring>
#include <string>

#include "Framework/ModelDependent/CConvertModelDependenceSetting.h"
#include "Framework/Tool/CToolString.h"

namespace {

// Three fields split at the first two separators; the rest of the text is the third.
bool threeFields(const char* text, char separator, int* a, int* b, int* c)
{
    if (text == nullptr || a == nullptr || b == nullptr || c == nullptr)
        return false;
    const char* first = std::strchr(text, separator);
    if (first == nullptr)
        return false;
    const char* second = std::strchr(first + 1, separator);
    if (second == nullptr)
        return false;
    CToolString tool;
    // "255:128:64" gives 255, 128 and 64. The mask keeps results within 0 to 65535, so 65541
    // becomes 5. The outputs are written only after both separators are found.
    const std::string fa(text, first), fb(first + 1, second);
    *a = tool.StrToInt(fa.c_str()) & 0xFFFF;
    *b = tool.StrToInt(fb.c_str()) & 0xFFFF;
    *c = tool.StrToInt(second + 1) & 0xFFFF;
    return true;
}

}  // namespace

bool CParam::ConvertRGBGainStrToInt(const char* text, int* r, int* g, int* b)
{
    return threeFields(text, ':', r, g, b);
}

bool CParam::ConvertFocusAreaStrToInt(const char* text, int* x, int* y, int* size)
{
    return threeFields(text, ',', x, y, size);
}

// The count is zeroed first because GetConvertTbl leaves it untouched when it has no table.
const CCommonAPI::PARAM_CONV* CParam::ConvertTable(int index, int* rows)
{
    *rows = 0;
    return CConvertModelDependenceSetting::GetConvertTbl(GetApiNumber(), index, rows);
}
