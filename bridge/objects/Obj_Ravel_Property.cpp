#include "objects/Obj_Ravel_Property.h"

#include "session/SessionThread.h"
#include "settings/RavelSettings.h"

namespace {

constexpr int kMediaRecordBackupLock = 1;

}  // namespace

void Obj_Ravel_Property::notify(long event) const
{
    if (m_info)
        notifyHost(m_info, event);
}

// The file first, then the camera's media record under backup lock 1 (so that a settings backup the host runs
// is not disturbed). A media record that could not be set makes the result -1.
long Obj_Ravel_Property::WriteProperty(_RAVEL_PROPERTY* record)
{
    const long written = ::WriteProperty(record);
    EnterCriticalSectionForBackup(kMediaRecordBackupLock);
    const bool recorded = m_info && record && SetMediaRecord(m_info, record->boCardJPEG, record->boCardRAW);
    LeaveCriticalSectionForBackup(kMediaRecordBackupLock);
    notify(NOTIFY_PROPERTY_WRITTEN);
    return recorded ? written : -1;
}

long Obj_Ravel_Property::ReadProperty(_RAVEL_PROPERTY* record)
{
    const long result = ::ReadProperty(record);
    notify(NOTIFY_PROPERTY_READ);
    return result;
}
