#pragma once
// Steam's logo image, shown over the hero picture: the game's own title
// artwork on a transparent ground. Nothing in the launcher draws text, so
// the title comes from the copy's pictures: its transparent overlay
// (PIC0.PNG, which carries the title on most games) when it has one, else
// its icon picture, on a card with rounded corners.
#include "formats/compose.hpp"
#include "formats/png.hpp"

#include <array>
#include <cstdint>

namespace steam {

/// The logo's size; the picture is fitted inside it, keeping its shape.
inline constexpr std::array<uint32_t, 2> kLogoSize = {640, 360};

/// The picture (at least 1 × 1) fitted into kLogoSize and centred, its
/// corners rounded like the capsule card's; transparent around it and
/// wherever the picture is.
RgbaImage logo(const PremultipliedImage& picture);

} // namespace steam
