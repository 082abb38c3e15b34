#pragma once
// Bilinear sampling and the launcher's icon: the picture inset in a dark
// rounded tile with a soft shadow.
#include "formats/png.hpp"

#include <array>
#include <cstdint>

/// The picture (at least 1 × 1) at (x, y), pixel centres on whole numbers, blended bilinearly:
/// red, green, blue premultiplied by alpha on the 0..255 scale, then alpha 0..1.
std::array<float, 4> sample(const RgbaImage& image, float x, float y);

/// Where the parts of an icon of side `size` lie; lengths on the 1024 design
/// grid scaled by size / 1024.
struct IconGeometry {
    double unit = 0;        ///< size / 1024
    double centre = 0;      ///< both coordinates of the tile's and the picture's centre
    double tile_half = 0;   ///< half the tile's side
    double tile_radius = 0; ///< the tile's corner radius
    double shadow_drop = 0; ///< how far the shadow sits below the tile
    double box_left = 0, box_top = 0, box_width = 0, box_height = 0;
    double box_radius = 0;
};
IconGeometry icon_geometry(uint32_t picture_width, uint32_t picture_height, uint32_t size);

/// The picture (at least 1 × 1) inset in a dark rounded tile with a soft shadow, size × size,
/// transparent around the tile.
RgbaImage compose(const RgbaImage& picture, uint32_t size);
