#include "camera/Common/CDeferredUserEvents.h"

#include "Framework/Common/CHandleData.h"
#include "camera/Common/CCameraPropertyList.h"

void CDeferredUserEvents::TakeCallback(const CCameraPropertyList& list)
{
    m_Callback = list.GetUserEventCallback();
    m_Context = list.GetUserEventContext();
}

void CDeferredUserEvents::Deliver(RSDK_HANDLE hCamera)
{
    std::vector<long> events;
    events.swap(m_Events);
    for (long code : events) {
        // A callback may close the camera: the events after that have no camera to be about.
        if (m_Callback == nullptr || CHandleData::GetHandleData(hCamera) == nullptr)
            break;
        m_Callback(hCamera, code, m_Context);
    }
}
