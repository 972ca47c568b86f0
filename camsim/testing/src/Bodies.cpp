/*
 * Picks simulated models for a parameterised suite, in the order modelNames gives them, and turns
 * a model into a test name.
 */
#include "camsim/testing/Bodies.h"

#include <algorithm>
#include <cctype>

#include "camsim/UsbIds.h"

namespace camsim::testing {

std::vector<std::string> bodiesExcept(const std::vector<std::string>& left)
{
    std::vector<std::string> bodies;
    for (const std::string& model : modelNames())
        if (std::find(left.begin(), left.end(), model) == left.end())
            bodies.push_back(model);
    return bodies;
}

std::string bodyTestName(const std::string& model)
{
    std::string name;
    // The cast matters: isalnum is undefined for a negative char.
    for (char c : model)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

}  // namespace camsim::testing
