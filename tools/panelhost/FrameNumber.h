#pragma once
// The number a live-view frame carries in its JPEG comment segment ("frame N"), read from the segments before the
// scan; nullopt when the bytes hold no such comment.
#include <cstddef>
#include <cstdint>
#include <optional>

std::optional<std::uint64_t> LiveViewFrameNumber(const std::uint8_t* bytes, std::size_t size);
