/*
 * Derived classes decide what is searched for by supplying the USB mode and product ID, and may
 * replace the vendor ID, name filter and address. One class serves both fresh detection and
 * append, told apart by the API number. The list, its lock and the detected flag are static, so
 * they outlive the command and are shared by all of them.
 */
#pragma once
// Detection: enumerates the cameras reachable over USB and the network, reads each one's identity from its
// transport, filters them and keeps them in the process-wide detected-device list.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Framework/Command/CCommand.h"

class CPTPCommand;

class CCommandDetect : public CCommand {
public:
    static constexpr int API_DETECT = 0x1010;
    static constexpr int API_APPEND = 0x1012;
    static constexpr unsigned int NO_DEVICE_WAIT_MS = 400;
    static constexpr unsigned int ENUM_TIMEOUT_DIVISOR = 5;
    static constexpr long INTERFACE_USB = 0x01;
    // Covers bits 0x10 and 0x20; INTERFACE_ADDRESS is the second of these, and only with it is a
    // given address used.
    static constexpr long INTERFACE_NETWORK = 0x30;
    static constexpr long INTERFACE_ADDRESS = 0x20;

    struct EnumDevice {
        // The identity of an entry: an append compares this handle to tell known devices from new
        // ones.
        const void* hDevice;
        char strSerialNo[256];
        char strModelName[256];
        // 0 for a USB camera.
        std::uint32_t dwIPAddress;
        bool bValid;
        // 0 is USB, 1 Wi-Fi and 2 Ethernet, as FillListEntry names them.
        std::int32_t lConnectKind;
    };

    // No camera is open yet, so the base gets a null handle. The pointers are stored as they are,
    // and what they point to must outlive the command.
    CCommandDetect(int apiCode, long lInterface, char* pInterface, char* pDeviceName, long* plCount,
                   RSDK_DeviceListEntry* pList = nullptr)
        : CCommand(apiCode, nullptr), m_plCount(plCount), m_pFindCameraName(pDeviceName), m_pFindAddress(pInterface),
          m_lInterface(lInterface), m_pDeviceList(pList)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    virtual std::uint32_t GetKtlUsbEnumMode() = 0;
    virtual std::uint32_t GetKtlUsbEnumVendorID() { return ::KORVALUX_VENDOR_ID; }
    virtual std::uint32_t GetKtlUsbEnumProductID() = 0;
    virtual std::uint32_t GetKtlUsbEnumProductID_2() { return 0; }
    virtual char* GetFindCameraName() { return m_pFindCameraName; }
    virtual char* GetFindAddress() { return m_pFindAddress; }
    virtual NsSDK::SDKErr EvaluteDeviceNum(int count) = 0;

    // The detected-device list.
    static const void* GetDeviceHandle(long index);
    static NsSDK::SDKErr GetUsbSerialNumber(long index, char* serial, char* model);
    static NsSDK::SDKErr GetIPAddress(long index, std::uint32_t* address);
    static void ClearDeviceArray();
    static long GetDeviceCount();
    static bool IsDeviceDetected();
    // False for an index outside the list, in which case entry is left untouched.
    static bool GetDeviceEntry(long index, EnumDevice& entry);

    char* ntoa(std::uint32_t address);
    static void Unicode2asciiAndChangeEndian(unsigned char* dst, unsigned short* src, unsigned int* count, bool);
    static void Swap2(unsigned short*) {}

    // Model names listed only when the SDK bundle carries its own name.
    static const char* const HIDDEN_MODELS[4];

protected:
    void CheckDeviceHandle(CPTPCommand& ptp, const std::vector<const void*>& handles, const std::vector<bool>& valid);
    void FillEnumParam(_KTL_ENUM_PARAM& descriptor, std::string& addressCopy);
    static void FillListEntry(const EnumDevice& device, RSDK_DeviceListEntry& record);

    // Holds the capacity of m_pDeviceList on entry to an append, and the size of the detected list
    // after success.
    long* m_plCount;
    char* m_pFindCameraName;
    char* m_pFindAddress;
    long m_lInterface;
    RSDK_DeviceListEntry* m_pDeviceList;

    // Guards st_HDeviceArray; it is not recursive, so a method holding it must not call another
    // that takes it.
    static std::mutex st_DeviceLock;
    static std::vector<EnumDevice> st_HDeviceArray;
    static bool st_bDeviceDetect;
    static char strIpAddress[16];
};
