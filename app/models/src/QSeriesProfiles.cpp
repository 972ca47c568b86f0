/*
 * Builds the Q Series profiles and the fallback profile by running one data step per constructor.
 * C++ runs base constructors first, so an object ends up with the steps of its whole ancestry
 * applied in order, the most derived last. The overrides below give the model text, the AF-setting
 * index and the default features; a class without its own override answers with that of its
 * nearest ancestor.
 */
#include "models/QSeriesProfiles.h"

#include <cstdint>

#include "ProfileStep.h"

namespace {
#include "QSeriesProfilesData.inc"
}

CKVCameraDependentCommon::CKVCameraDependentCommon() { ApplyProfileStep(kCommonStep); }
CKVCameraDependentQM1::CKVCameraDependentQM1() { ApplyProfileStep(kQM1Step); }
// Runs after kQM1Step, so its data needs to hold just what differs from the Q-M1. GetModelName is
// inherited and still gives "Q-M1".
CKVCameraDependentQM1v52::CKVCameraDependentQM1v52() { ApplyProfileStep(kQM1v52Step); }
CKVCameraDependentQM2::CKVCameraDependentQM2() { ApplyProfileStep(kQM2Step); }
// Both the QAr2 and the QV1 branches derive from this class, so a change to its step also reaches
// them unless a later step overrides it.
CKVCameraDependentQM2v2::CKVCameraDependentQM2v2() { ApplyProfileStep(kQM2v2Step); }
CKVCameraDependentQM2v4::CKVCameraDependentQM2v4() { ApplyProfileStep(kQM2v4Step); }
CKVCameraDependentQM2v5::CKVCameraDependentQM2v5() { ApplyProfileStep(kQM2v5Step); }
CKVCameraDependentQAr2::CKVCameraDependentQAr2() { ApplyProfileStep(kQAr2Step); }
CKVCameraDependentQAr2v5::CKVCameraDependentQAr2v5() { ApplyProfileStep(kQAr2v5Step); }
CKVCameraDependentQAr2v6::CKVCameraDependentQAr2v6() { ApplyProfileStep(kQAr2v6Step); }
CKVCameraDependentQV1::CKVCameraDependentQV1() { ApplyProfileStep(kQV1Step); }
CKVCameraDependentQV1v2::CKVCameraDependentQV1v2() { ApplyProfileStep(kQV1v2Step); }
CKVCameraDependentQM3::CKVCameraDependentQM3() { ApplyProfileStep(kQM3Step); }
CKVCameraDependentQM3v4::CKVCameraDependentQM3v4() { ApplyProfileStep(kQM3v4Step); }
CKVCameraDependentQAr3::CKVCameraDependentQAr3() { ApplyProfileStep(kQAr3Step); }
CKVCameraDependentQM4::CKVCameraDependentQM4() { ApplyProfileStep(kQM4Step); }
CKVCameraDependentQN10::CKVCameraDependentQN10() { ApplyProfileStep(kQN10Step); }
CKVCameraDependentQV2R::CKVCameraDependentQV2R() { ApplyProfileStep(kQV2RStep); }
// The ninth step in its chain, after QM2, QM2v2, QV1, QM3, QAr3, QM4, QN10 and QV2R.
CKVCameraDependentQV2::CKVCameraDependentQV2() { ApplyProfileStep(kQV2Step); }

const char* CKVCameraDependentCommon::GetModelName() const { return ""; }
const char* CKVCameraDependentQM1::GetModelName() const { return "Q-M1"; }
const char* CKVCameraDependentQM2::GetModelName() const { return "Q-M2"; }
const char* CKVCameraDependentQAr2::GetModelName() const { return "Q-Ar2"; }
const char* CKVCameraDependentQV1::GetModelName() const { return "Q-V1"; }
const char* CKVCameraDependentQM3::GetModelName() const { return "Q-M3"; }
const char* CKVCameraDependentQAr3::GetModelName() const { return "Q-Ar3"; }
const char* CKVCameraDependentQM4::GetModelName() const { return "Q-M4"; }
const char* CKVCameraDependentQN10::GetModelName() const { return "Q-N10"; }
const char* CKVCameraDependentQV2R::GetModelName() const { return "Q-V2R"; }
// Also the answer for a Q-M5 or Q-N20, which share this class, so the name does not tell the three
// apart.
const char* CKVCameraDependentQV2::GetModelName() const { return "Q-V2"; }

// The models whose features are fixed have no default features to add.
void CKVCameraDependentCommon::ApplyDefaultFeatures() {}
void CKVCameraDependentQM1::ApplyDefaultFeatures() {}
// Inherited down to QN10; QV2R is the first class below it to add anything.
void CKVCameraDependentQM2::ApplyDefaultFeatures() {}

long CKVCameraDependentQM2::GetDefaultAFModeIndex() const { return 0; }

void CKVCameraDependentQV2R::ApplyDefaultFeatures()
{
    // Bits 1, 3, 4, 5, 14-17, 19, 22, 23, 29, 30 and 64, 65: what the API-code list would set on this model.
    m_capabilityMask[0] |= 0x60CBC03A;
    // Word 1 starts at bit 64, so 0x3 stands for bits 64 and 65.
    m_capabilityMask[1] |= 0x3;
}

void CKVCameraDependentQV2::ApplyDefaultFeatures()
{
    // The override replaces the parent's version, so the shared bits have to be added by this
    // call. Word 1 then gains 0x3 | 0x48 = 0x4B, which is bits 64, 65, 67 and 70.
    CKVCameraDependentQV2R::ApplyDefaultFeatures();
    m_capabilityMask[1] |= 0x48;  // bits 67 and 70
}
