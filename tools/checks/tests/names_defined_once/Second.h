// The second definition of kSample, an enumerator; a comment such as constexpr long kOther = 3 defines nothing.
#pragma once
enum SampleCode : long { kOther = 1, kSample };
