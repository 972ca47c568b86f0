/*
 * Treats an array of entries, ended by a terminator row, as a template for a TIFF directory: each
 * row gives a tag, its type and count, and perhaps a default value. The overloads that take a tag
 * find its row and pass the work to that row. Reading prefers the file's entry and falls back on
 * the default, while writing needs an entry that already exists.
 */
#include "imaging/TIFF_Entry.h"

#include <cstring>

#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Subfile.h"

using namespace imaging;

// Walks from this row onwards, so it must be called on the first row of an array that has a
// terminator.
const TIFF_Entry* TIFF_Entry::find(std::uint16_t wantedTag) const
{
    for (const TIFF_Entry* t = this; !t->terminator(); ++t)
        if (t->tag == wantedTag)
            return t;
    return nullptr;
}

short TIFF_Entry::add(TIFF_Subfile& subfile) const
{
    if (subfile.search(tag))
        return kOK;
    return subfile.add(tag, baseType(), count);
}

short TIFF_Entry::add(std::uint16_t wantedTag, TIFF_Subfile& subfile) const
{
    const TIFF_Entry* row = find(wantedTag);
    return row ? row->add(subfile) : kBadArgument;
}

// A present entry with the wrong count or type is an error and never falls back on the default.
// With a null out only the checks run. When exact is false a shorter entry passes, and the caller
// isn't told how many values it got.
short TIFF_Entry::getChecked(void* out, std::uint32_t maxCount, bool exact, const TIFF_Subfile& subfile) const
{
    if (baseType() > 12)
        return kBadArgument;
    if (const TIFF_DirectoryEntry* entry = subfile.search(tag)) {
        if (exact ? entry->count != count : entry->count > maxCount)
            return kTagCount;
        if (baseType() != TIFF_AnyInteger && baseType() != entry->type)
            return kTagType;
        if (!out)
            return kOK;
        return baseType() == TIFF_AnyInteger ? subfile.intValueAt(tag, out) : subfile.valueAt(tag, out);
    }
    if (!value)
        return kTagAbsent;
    if (!exact && count > maxCount)
        return kTagCount;
    if (out)
        std::memcpy(out, value, std::size_t(TIFF_typeSize(baseType())) * count);
    return kOK;
}

short TIFF_Entry::get(void* out, const TIFF_Subfile& subfile) const { return getChecked(out, count, true, subfile); }

short TIFF_Entry::get(std::uint16_t wantedTag, void* out, const TIFF_Subfile& subfile) const
{
    const TIFF_Entry* row = find(wantedTag);
    return row ? row->get(out, subfile) : kBadArgument;
}

short TIFF_Entry::get(void* out, std::uint32_t maxCount, const TIFF_Subfile& subfile) const
{
    return getChecked(out, maxCount, false, subfile);
}

short TIFF_Entry::get(std::uint16_t wantedTag, void* out, std::uint32_t maxCount, const TIFF_Subfile& subfile) const
{
    const TIFF_Entry* row = find(wantedTag);
    return row ? row->get(out, maxCount, subfile) : kBadArgument;
}

short TIFF_Entry::put(const void* newValue, TIFF_Subfile& subfile) const
{
    if (baseType() > 12)
        return kBadArgument;
    const TIFF_DirectoryEntry* entry = subfile.search(tag);
    if (!entry)
        return kTagAbsent;
    if (entry->type != baseType())
        return kTagType;
    // A row marked variable takes whatever count the directory entry has.
    if (entry->count != count && !variable())
        return kTagCount;
    return subfile.atPut(tag, newValue);
}

short TIFF_Entry::put(std::uint16_t wantedTag, const void* newValue, TIFF_Subfile& subfile) const
{
    const TIFF_Entry* row = find(wantedTag);
    return row ? row->put(newValue, subfile) : kBadArgument;
}
