#pragma once
// The bodies camsim offers, for the tests whose outcome depends on the model, with what those tests need to know
// of each: whether the body takes the computer's priority for live view only while live view runs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camsim/testing/Bodies.h"

namespace panelstest {

struct CamsimBody {
    const char* model;
    bool takesPriorityForLiveView;
};

inline void PrintTo(const CamsimBody& body, std::ostream* os) { *os << body.model; }

inline const std::vector<CamsimBody>& CamsimBodies()
{
    static const std::vector<CamsimBody> bodies = {
        {"Q-M1", false},   {"Q-M2", false},  {"Q-M3", false},     {"Q-M4", true},     {"Q-M5", true},
        {"Q-N10", true},   {"Q-N20", true},  {"Q-V1", false},     {"Q-V2", true},     {"Q-V2R", true},
        {"Q-Ar2", false},  {"Q-Ar3", false}, {"Q70C", true},      {"VLM 40A", false}, {"VLM 40B", false},
        {"VLM 90", false}, {"VLM90A", true}, {"VLM40A II", true}, {"VLM90 II", true},
    };
    return bodies;
}

// A test name of a model: its letters and digits.
inline std::string ModelTestName(const char* model) { return camsim::testing::bodyTestName(model); }

inline std::string BodyName(const testing::TestParamInfo<CamsimBody>& info) { return ModelTestName(info.param.model); }
inline std::string ModelName(const testing::TestParamInfo<const char*>& info) { return ModelTestName(info.param); }

}  // namespace panelstest
