// A test program may define what it likes.
constexpr long kSample = 4;
