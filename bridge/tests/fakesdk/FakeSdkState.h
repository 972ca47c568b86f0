#pragma once
// The control block of the scripted SDK module that the binding's tests load in place of QVLMAPI.bundle.
#include <mutex>
#include <vector>

struct FakeSdkAnswer {
    long result = 0;
    long errorNumber = 0;  // reported by RSDK_GetErrorNumber after a failure
};

struct FakeSdkState {
    std::mutex mutex;
    // Answers of the module's release functions, in order; once used up every call succeeds.
    std::vector<FakeSdkAnswer> releaseAnswers;
    std::vector<long> releaseModes;  // RSDK_Release and RSDK_ReleaseEx calls, in order
    long shotOption = 1;             // written by a successful release
    std::vector<long> forceModes;    // RSDK_SetForceMode calls
    // RSDK_GetBufferCapacity: the shootable count, and its answer; the count drops by countStep per read after
    // countDropsAfter reads (never when negative).
    long shootable = 100;
    FakeSdkAnswer capacityAnswer;
    int capacityReads = 0;
    int countDropsAfter = -1;
    // RSDK_GetShutterSpeed.
    long shutterSpeed = 0;
    long bulb = 0;
    FakeSdkAnswer shutterAnswer;
    // RSDK_GetReleaseStatus: answers in order, then statusAfter.
    std::vector<long> statuses;
    long statusAfter = 0;
    int statusReads = 0;
    // RSDK_GetMediaRecord and RSDK_SetMediaRecord.
    long mediaRecord = 1;
    FakeSdkAnswer mediaAnswer;
    std::vector<long> mediaRecordsSet;
    // The model-dependent calls: the API codes called, in order, and the through-image zoom 0x3328 reads.
    std::vector<long> propCodes;
    long throughImageZoom = 1;
    // The head of the image queue (RSDK_ReadImageInfo), RSDK_DeleteImage's answer and the calls made.
    long imageFormat = 5;
    long imageSize = 0;
    FakeSdkAnswer deleteAnswer;
    int deletes = 0;
    int passOvers = 0;  // RSDK_PassOverImage calls
    int priorityReads = 0;
    // RSDK_CapRelease's list.
    std::vector<long> releaseList;
    long lastError = 0;
};

extern "C" FakeSdkState* FakeSdk_State();
typedef FakeSdkState* (*FakeSdkStateFn)();
