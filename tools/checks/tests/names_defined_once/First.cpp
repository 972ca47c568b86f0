// A sample for the check's own test: kSample is defined here and again in Second.h, which the check must report.
namespace {
constexpr long kOnlyHere = 1, kSample = 2;
}  // namespace
