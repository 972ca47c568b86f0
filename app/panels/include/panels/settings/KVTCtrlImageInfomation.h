#pragma once
// The image-information panel: the two copyright texts and the user comment that the camera writes into its
// pictures, read and written through the camera session inside the busy codes, and a copy of the three
// image-information texts that the session hands to the bridge.
#include <string>

#include "panels/settings/KVTSettingsPanel.h"

class PANELS_API KVTCtrlImageInfomation : public KVTSettingsPanel {
public:
    // Each copyright text holds this many bytes before its terminator.
    static constexpr std::size_t kCopyrightTextLength = 255;

    KVTCtrlImageInfomation();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override;
    void LoadSettings() override;

    void ReadImageInfo();
    void WriteImageInfo();
    const std::string& GetImageInfo1() const { return m_strImageInfo1; }
    const std::string& GetImageInfo2() const { return m_strImageInfo2; }
    const std::string& GetImageInfo3() const { return m_strImageInfo3; }
    void SetImageInfo(const std::string& first, const std::string& second, const std::string& third);

    std::string GetCopyrightText1();
    std::string GetCopyrightText2();
    // Write one text and keep the camera's other one; nothing is written when the other cannot be read.
    void SetCopyrightText1(const std::string& text);
    void SetCopyrightText2(const std::string& text);
    std::string GetUserComment();
    void SetUserComment(const std::string& text);

protected:
    // Saves the panel's settings first.
    ~KVTCtrlImageInfomation() override;

private:
    // The camera's copyright record; false when it cannot be read.
    bool ReadCopyright(CopyrightRecord* record);
    void SetCopyrightText(int which, const std::string& text);
    // The write of one entry inside 105 and 106: 101 and a pause on failure, a condition read on success.
    void WriteInsideBusyCodes(DevicePropValueMap& props, const char* name);

    std::string m_strImageInfo1;
    std::string m_strImageInfo2;
    std::string m_strImageInfo3;
};
