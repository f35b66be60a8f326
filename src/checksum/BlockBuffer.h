#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vk::checksum {

// The 64-byte block buffering that MD5 and SHA-256 share. blocks(data, count)
// runs the digest's compression over count consecutive blocks.
using BlockBuffer = std::array<std::uint8_t, 64>;

// Completes the partial block (buffered bytes of buffer) from data, hands the
// whole blocks that follow straight to blocks, keeps the rest; returns how
// many bytes are buffered afterwards.
template <class Blocks>
std::size_t feedBlocks(BlockBuffer& buffer, std::size_t buffered, const std::uint8_t* data, std::size_t size,
                       Blocks&& blocks) {
    if (size == 0) return buffered;
    if (buffered > 0) {
        const std::size_t take = size < 64 - buffered ? size : 64 - buffered;
        std::memcpy(buffer.data() + buffered, data, take);
        buffered += take;
        data += take;
        size -= take;
        if (buffered < 64) return buffered;
        blocks(buffer.data(), std::size_t{1});
        buffered = 0;
    }
    if (size >= 64) {
        blocks(data, size / 64);
        data += size & ~std::size_t{63};
        size &= 63;
    }
    if (size > 0) std::memcpy(buffer.data(), data, size);
    return size;
}

// Pads the message (0x80, zeros, its length in bits as 8 bytes in the digest's
// byte order) and runs the last one or two blocks.
template <class Blocks>
void finishBlocks(BlockBuffer& buffer, std::size_t buffered, std::uint64_t byteLength, bool bigEndianLength,
                  Blocks&& blocks) {
    buffer[buffered++] = 0x80;
    if (buffered > 56) {
        std::memset(buffer.data() + buffered, 0, 64 - buffered);
        blocks(buffer.data(), std::size_t{1});
        buffered = 0;
    }
    std::memset(buffer.data() + buffered, 0, 56 - buffered);
    const std::uint64_t bits = byteLength * 8;
    for (int i = 0; i < 8; ++i) buffer[56 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(bits >> (bigEndianLength ? 56 - 8 * i : 8 * i));
    blocks(buffer.data(), std::size_t{1});
}

}  // namespace vk::checksum
