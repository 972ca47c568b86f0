#pragma once
// exiv2 as the test oracle of the Exif writers and copyists: every tag of every directory that our reader
// finds in a written file must be read by exiv2 with the same type, count and values.
#include "ImageFixtures.h"

namespace oracle {

// Opens file with our Exif reader (JPEG or TIFF) and checks each tag against exiv2 (gtest expectations).
// Returns the number of tags compared.
int expectExiv2ReadsEveryTag(const fixtures::Bytes& file, const char* name);

}  // namespace oracle
