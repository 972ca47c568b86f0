#pragma once
#include "models/CKVCameraDependent.h"

// The Q Series profiles and the fallback profile of models the factory does not know. The class tree:
//   CKVCameraDependentCommon
//   CKVCameraDependentQM1 - QM1v52
//   CKVCameraDependentQM2 - QM2v2 - QM2v4 - QM2v5
//                                 - QAr2 - QAr2v5 - QAr2v6
//                                 - QV1 - QV1v2
//                                       - QM3 - QM3v4
//                                             - QAr3 - QM4 - QN10 - QV2R - QV2
// QM2v5, QAr2v6 and QV1v2 are never chosen by the factory. Only QV2R and QV2 take features from the camera's
// API-code list (capability bit 27).

class CKVCameraDependentCommon : public CKVCameraDependent {
public:
    CKVCameraDependentCommon();
    const char* GetModelName() const override;
    void ApplyDefaultFeatures() override;
};

class CKVCameraDependentQM1 : public CKVCameraDependent {
public:
    CKVCameraDependentQM1();
    const char* GetModelName() const override;
    void ApplyDefaultFeatures() override;
};

class CKVCameraDependentQM1v52 : public CKVCameraDependentQM1 {
public:
    CKVCameraDependentQM1v52();
};

class CKVCameraDependentQM2 : public CKVCameraDependent {
public:
    CKVCameraDependentQM2();
    const char* GetModelName() const override;
    void ApplyDefaultFeatures() override;
    // The Q-M2 and every model after it keep their AF settings under index 0.
    long GetDefaultAFModeIndex() const override;
};

class CKVCameraDependentQM2v2 : public CKVCameraDependentQM2 {
public:
    CKVCameraDependentQM2v2();
};

class CKVCameraDependentQM2v4 : public CKVCameraDependentQM2v2 {
public:
    CKVCameraDependentQM2v4();
};

class CKVCameraDependentQM2v5 : public CKVCameraDependentQM2v4 {
public:
    CKVCameraDependentQM2v5();
};

class CKVCameraDependentQAr2 : public CKVCameraDependentQM2v2 {
public:
    CKVCameraDependentQAr2();
    const char* GetModelName() const override;
};

class CKVCameraDependentQAr2v5 : public CKVCameraDependentQAr2 {
public:
    CKVCameraDependentQAr2v5();
};

class CKVCameraDependentQAr2v6 : public CKVCameraDependentQAr2v5 {
public:
    CKVCameraDependentQAr2v6();
};

class CKVCameraDependentQV1 : public CKVCameraDependentQM2v2 {
public:
    CKVCameraDependentQV1();
    const char* GetModelName() const override;
};

class CKVCameraDependentQV1v2 : public CKVCameraDependentQV1 {
public:
    CKVCameraDependentQV1v2();
};

class CKVCameraDependentQM3 : public CKVCameraDependentQV1 {
public:
    CKVCameraDependentQM3();
    const char* GetModelName() const override;
};

class CKVCameraDependentQM3v4 : public CKVCameraDependentQM3 {
public:
    CKVCameraDependentQM3v4();
};

class CKVCameraDependentQAr3 : public CKVCameraDependentQM3 {
public:
    CKVCameraDependentQAr3();
    const char* GetModelName() const override;
};

class CKVCameraDependentQM4 : public CKVCameraDependentQAr3 {
public:
    CKVCameraDependentQM4();
    const char* GetModelName() const override;
};

class CKVCameraDependentQN10 : public CKVCameraDependentQM4 {
public:
    CKVCameraDependentQN10();
    const char* GetModelName() const override;
};

// Its constructor clears the features the camera reports in its API-code list and sets bit 27, so that the
// session applies that list at connection, or ApplyDefaultFeatures when the list cannot be read.
class CKVCameraDependentQV2R : public CKVCameraDependentQN10 {
public:
    CKVCameraDependentQV2R();
    const char* GetModelName() const override;
    void ApplyDefaultFeatures() override;
};

// Serves the Q-V2, Q-M5 and Q-N20.
class CKVCameraDependentQV2 : public CKVCameraDependentQV2R {
public:
    CKVCameraDependentQV2();
    const char* GetModelName() const override;
    void ApplyDefaultFeatures() override;
};
