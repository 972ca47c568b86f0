#pragma once
// Runs the body of an export so that no C++ exception leaves the module: anything the dispatch does not turn
// into an error number (memory exhaustion, for example) becomes -1.
#include <exception>

template <class Body>
long RunExport(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return -1;
    }
}
