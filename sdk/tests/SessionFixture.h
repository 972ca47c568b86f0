#pragma once
// A started SDK with simulated cameras: helpers to open them, read error numbers and clean up the named
// semaphores the opens leave (their serials carry this process's id, so only this process's are removed).
#include <dirent.h>
#include <semaphore.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CameraFixture.h"
#include "Framework/Common/SDKErr.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "sdk/RSDKAPI.h"

class SessionFixture : public CameraFixture {
protected:
    void TearDown() override
    {
        RSDK_Exit();
        CameraFixture::TearDown();
        if (DIR* d = opendir("/dev/shm")) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.rfind("sem.", 0) == 0 && name.find(Tag()) != std::string::npos)
                    sem_unlink(name.substr(4).c_str());
            }
            closedir(d);
        }
    }

    // A serial number unique to this process.
    static std::string Tag() { return "T" + std::to_string(getpid()); }
    static std::string Serial(const std::string& base) { return base + "-" + Tag(); }

    // The number that RSDK_GetErrorNumber reports for an SDK error the table numbers.
    static long NumberOf(NsSDK::SDKErr e) { return CCameraGetErrorNumber(0, nullptr).SDKErrToCameraErr(e); }

    std::pair<long, long> LastError(RSDK_HANDLE h = nullptr)
    {
        long api = 0, number = 0;
        RSDK_GetErrorNumber(h, &api, &number);
        return {api, number};
    }

    void StartSdk(void* bundle = nullptr, long interfaces = RSDK_INTERFACE_USB, long expected = -1)
    {
        ASSERT_EQ(RSDK_Init(bundle != nullptr ? bundle : m_sdkBundle), 0);
        long n = 0;
        ASSERT_EQ(RSDK_Detect(interfaces, nullptr, nullptr, &n), 0);
        if (expected >= 0) {
            ASSERT_EQ(n, expected);
        }
    }

    RSDK_HANDLE OpenEx(const std::string& device, long* mode = nullptr, char* module = nullptr)
    {
        std::string text = device;
        RSDK_HANDLE h = nullptr;
        long ownMode = 0;
        EXPECT_EQ(RSDK_OpenEx(text.data(), &h, mode != nullptr ? mode : &ownMode, module), 0) << device;
        return h;
    }
};
