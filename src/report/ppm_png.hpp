#pragma once
// Binary PPM (P6, 8 bits per sample) to PNG, for the frames in a report zip.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace report {

/// Pictures wider or taller than this stay PPM.
inline constexpr size_t kMaxPngSide = 16384;

/// The PNG of a P6 picture with largest sample value 255, at most
/// kMaxPngSide on each side; nothing for any other data or when compression fails.
std::optional<std::string> ppm_to_png(std::span<const uint8_t> ppm);

} // namespace report
