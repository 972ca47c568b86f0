#pragma once
// The check of the camera address text of the preferences window: empty, or three or more numbers from 0 to 255
// (no leading zeros), each followed by a point, and optionally one more such number. It is deliberately loose
// (a text being typed passes); the bridge parses the address strictly when it opens the camera.
#include <QString>

class IPAddressTextValidator {
public:
    // false for a missing text.
    bool validate(const QString* text) const;
    bool validate(const QString& text) const { return validate(&text); }
};
