// A whole transaction over the container link with the device's side taken from the input: framing, events,
// data phases into a small buffer (never past it) and the response.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/ContainerLink.h"
#include "engine/Session.h"
#include "ktl/KTLErrors.h"

namespace {
class ReplayChannel : public ktl::MessageChannel {
public:
    ReplayChannel(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    int read(void* dst, std::size_t n, const ktl::Deadline&, std::size_t& got) override
    {
        got = n < m_size - m_pos ? n : m_size - m_pos;
        std::memcpy(dst, m_data + m_pos, got);
        m_pos += got;
        return got == n ? KTL_ERR_NONE : KTL_ERR_DEVICE_LOST;
    }
    int write(std::span<const std::uint8_t>, std::span<const std::uint8_t>, const ktl::Deadline&) override
    {
        return KTL_ERR_NONE;
    }
    void shutdown() override {}

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ktl::Session session(std::make_unique<ktl::ContainerLink>(std::make_unique<ReplayChannel>(data, size)));
    std::uint8_t buffer[64 + 16];
    std::memset(buffer, 0xA5, sizeof buffer);
    ktl::DataSink sink = ktl::DataSink::intoBuffer(buffer, 64);
    ktl::Reply reply;
    session.transact(ktl::Operation{0x1009, {1}}, nullptr, &sink, reply, ktl::Deadline::afterMs(1000));
    for (std::size_t i = 64; i < sizeof buffer; ++i)
        if (buffer[i] != 0xA5)
            __builtin_trap();
    return 0;
}
