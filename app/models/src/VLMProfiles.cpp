/*
 * Builds the VLM profiles by layering one data step per constructor, from ZLT1 down to the class
 * being created. Later firmware profiles and later models therefore hold just their differences
 * from their parent. None of these classes overrides GetDefaultAFModeIndex, so they all keep the
 * base value of 1.
 */
#include "models/VLMProfiles.h"

#include <cstdint>

#include "ProfileStep.h"

namespace {
#include "VLMProfilesData.inc"
}

CKVCameraDependentZLT1::CKVCameraDependentZLT1() { ApplyProfileStep(kZLT1Step); }
CKVCameraDependentZLT1v3::CKVCameraDependentZLT1v3() { ApplyProfileStep(kZLT1v3Step); }
CKVCameraDependentZLT1v31::CKVCameraDependentZLT1v31() { ApplyProfileStep(kZLT1v31Step); }
// Nothing derives from this class: ZLT3 and ZLT2 branch off at ZLT1v31, so changes to this step do
// not reach them.
CKVCameraDependentZLT1v4::CKVCameraDependentZLT1v4() { ApplyProfileStep(kZLT1v4Step); }
CKVCameraDependentZLT3::CKVCameraDependentZLT3() { ApplyProfileStep(kZLT3Step); }
CKVCameraDependentZLT3v2::CKVCameraDependentZLT3v2() { ApplyProfileStep(kZLT3v2Step); }
CKVCameraDependentZLT2::CKVCameraDependentZLT2() { ApplyProfileStep(kZLT2Step); }
CKVCameraDependentZLT2v2::CKVCameraDependentZLT2v2() { ApplyProfileStep(kZLT2v2Step); }
CKVCameraDependentZLT4::CKVCameraDependentZLT4() { ApplyProfileStep(kZLT4Step); }
// Applied on top of the ZLT4 step, although the factory picks this class for the "VLM 90".
CKVCameraDependentZLT2v4::CKVCameraDependentZLT2v4() { ApplyProfileStep(kZLT2v4Step); }
CKVCameraDependentZLT5::CKVCameraDependentZLT5() { ApplyProfileStep(kZLT5Step); }
CKVCameraDependentZLT6::CKVCameraDependentZLT6() { ApplyProfileStep(kZLT6Step); }

const char* CKVCameraDependentZLT1::GetModelName() const { return "VLM 40A"; }
const char* CKVCameraDependentZLT3::GetModelName() const { return "VLM 40B"; }
const char* CKVCameraDependentZLT2::GetModelName() const { return "VLM 90"; }
// ZLT2v4 inherits this, so the name returned can differ from the model text the factory matched.
const char* CKVCameraDependentZLT4::GetModelName() const { return "VLM90A"; }
const char* CKVCameraDependentZLT5::GetModelName() const { return "VLM40A II"; }
const char* CKVCameraDependentZLT6::GetModelName() const { return "VLM90 II"; }

void CKVCameraDependentZLT1::ApplyDefaultFeatures() {}

void CKVCameraDependentZLT6::ApplyDefaultFeatures()
{
    // Resolves to the empty ZLT1 version and adds nothing at present; the call keeps any defaults
    // later given to an ancestor.
    CKVCameraDependentZLT5::ApplyDefaultFeatures();
    // Bits 1, 3-6, 13-17, 19, 22 and 29: the features of the VLM40A II that the constructor left to the camera's
    // API-code list.
    m_capabilityMask[0] |= 0x204BE07A;
}
