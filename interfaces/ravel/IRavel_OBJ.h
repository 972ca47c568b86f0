#pragma once
// The interface objects that the bridge's CreateIF hands to the host. The host calls them by virtual slot from
// the other deliverable, so the order of the declarations below is a fixed contract (both deliverables are built
// with one compiler, so declaration order is slot order). Objects are reference counted and released through
// slot 1; none is deleted through these interfaces.

// Base of every interface object: slot 0 addref, slot 1 release.
class IRavel_OBJ {
public:
    virtual long addref() = 0;   // count + 1; returns the new count
    virtual long release() = 0;  // count - 1; the object frees itself when the count was below 2; the new count

protected:
    ~IRavel_OBJ() = default;
};
