#pragma once
// drop-after BYTES: the next data phase, in either direction, is cut after that many bytes by closing its
// connection.
#include <atomic>
#include <cstdint>
#include <optional>

namespace camsim {

class DropControl {
public:
    void arm(std::uint64_t bytes) { m_bytes.store(static_cast<std::int64_t>(bytes)); }
    // The armed limit for the data phase about to start, disarming it.
    std::optional<std::uint64_t> take()
    {
        std::int64_t v = m_bytes.exchange(-1);
        if (v < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(v);
    }

private:
    std::atomic<std::int64_t> m_bytes{-1};
};

}  // namespace camsim
