#pragma once
// The camera session's listener list, as far as the windows need it.
#include "ravel/RavelTypes.h"

class CameraNotifyRegistry {
public:
    virtual ~CameraNotifyRegistry() = default;
    virtual void AddNotifyListener(void* id, NotifyProc proc, void* context) = 0;
    virtual void RemoveNotifyListener(void* id) = 0;
};
