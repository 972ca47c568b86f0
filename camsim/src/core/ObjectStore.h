#pragma once
// The tether buffer: pictures the camera took and the host has not yet read and deleted. Handles count up from
// 1; handle 0 (the settings blob) is never given out, and handles with the top bit set are live-view frames.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camsim/ImageFactory.h"
#include "ptp/Datasets.h"

namespace camsim {

struct StoredObject {
    std::uint32_t handle = 0;
    std::uint32_t shot = 0;
    ImageFormat format = ImageFormat::Jpeg;
    std::string name;
    std::shared_ptr<const GeneratedImage> image;  // shared, so a download in progress survives a deletion
    std::uint16_t associationType = 0;

    ptp::ObjectInfo info() const;
};

class ObjectStore {
public:
    // Adds one object for a generated picture; returns it. A non-empty extension replaces the one of its name.
    const StoredObject& add(std::uint32_t shot, ImageFormat format, std::shared_ptr<const GeneratedImage> image,
                            std::uint8_t originByte, const std::string& extension = {});
    // Adds a live-view frame (a JPEG named "LIVEnnnn.JPG" under a handle with the top bit set).
    const StoredObject& addLiveView(std::uint32_t frame, std::shared_ptr<const GeneratedImage> image,
                                    std::uint8_t originByte);
    const StoredObject* find(std::uint32_t handle) const;
    bool remove(std::uint32_t handle);
    std::vector<std::uint32_t> handles(std::uint16_t formatFilter = 0) const;  // ascending
    std::size_t size() const { return m_objects.size(); }

private:
    std::uint32_t nextHandle(std::uint32_t& counter, std::uint32_t topBit);
    const StoredObject& insert(StoredObject o);
    std::map<std::uint32_t, StoredObject> m_objects;
    std::uint32_t m_next = 1, m_nextLive = 1;
};

std::uint16_t objectFormatCode(ImageFormat f);

}  // namespace camsim
