// Ending an earlier instance that the settings recorded, and recording this one.
#include <unistd.h>

#include <cstring>
#include <memory>

#include "ravel/RavelProperty.h"
#include "tether/CImageCaptureTetherService.h"
#include "tether/PreviousInstance.h"

// A recorded processId of 0 means there is no earlier instance to end. This process's pid then
// goes into the record just read, so the other settings are written back unchanged.
void CImageCaptureTetherService::TerminatePreviousInstance()
{
    if (!m_pPropertyIF)
        return;
    auto record = std::make_unique<_RAVEL_PROPERTY>();
    std::memset(record.get(), 0, sizeof *record);
    m_pPropertyIF->ReadProperty(record.get());
    if (record->processId != 0)
        TerminateProcessOfThisProgram(static_cast<pid_t>(record->processId));
    record->processId = getpid();
    m_pPropertyIF->WriteProperty(record.get());
}
