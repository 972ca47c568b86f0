#pragma once
#include "models/CKVCameraDependent.h"

// The VLM profiles. The class tree:
//   CKVCameraDependentZLT1 - ZLT1v3 - ZLT1v31 - ZLT1v4
//                                             - ZLT3 - ZLT3v2
//                                             - ZLT2 - ZLT2v2 - ZLT4 - ZLT2v4
//                                                                    - ZLT5 - ZLT6
// ZLT6 is never chosen by the factory; it alone takes features from the camera's API-code list (bit 27).

class CKVCameraDependentZLT1 : public CKVCameraDependent {
public:
    CKVCameraDependentZLT1();
    const char* GetModelName() const override;
    void ApplyDefaultFeatures() override;
};

class CKVCameraDependentZLT1v3 : public CKVCameraDependentZLT1 {
public:
    CKVCameraDependentZLT1v3();
};

class CKVCameraDependentZLT1v31 : public CKVCameraDependentZLT1v3 {
public:
    CKVCameraDependentZLT1v31();
};

class CKVCameraDependentZLT1v4 : public CKVCameraDependentZLT1v31 {
public:
    CKVCameraDependentZLT1v4();
};

class CKVCameraDependentZLT3 : public CKVCameraDependentZLT1v31 {
public:
    CKVCameraDependentZLT3();
    const char* GetModelName() const override;
};

class CKVCameraDependentZLT3v2 : public CKVCameraDependentZLT3 {
public:
    CKVCameraDependentZLT3v2();
};

class CKVCameraDependentZLT2 : public CKVCameraDependentZLT1v31 {
public:
    CKVCameraDependentZLT2();
    const char* GetModelName() const override;
};

class CKVCameraDependentZLT2v2 : public CKVCameraDependentZLT2 {
public:
    CKVCameraDependentZLT2v2();
};

class CKVCameraDependentZLT4 : public CKVCameraDependentZLT2v2 {
public:
    CKVCameraDependentZLT4();
    const char* GetModelName() const override;
};

// Serves the VLM 90 from firmware 4.00 on, and keeps the model name of its base class.
class CKVCameraDependentZLT2v4 : public CKVCameraDependentZLT4 {
public:
    CKVCameraDependentZLT2v4();
};

class CKVCameraDependentZLT5 : public CKVCameraDependentZLT4 {
public:
    CKVCameraDependentZLT5();
    const char* GetModelName() const override;
};

// Its constructor clears the features the camera reports in its API-code list and sets bit 27.
class CKVCameraDependentZLT6 : public CKVCameraDependentZLT5 {
public:
    CKVCameraDependentZLT6();
    const char* GetModelName() const override;
    void ApplyDefaultFeatures() override;
};
