#pragma once
// Apple's icon container (.icns) holding PNG pictures: the icon file of a
// macOS app (Contents/Resources, named by CFBundleIconFile).
#include "app/result.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

/// The element types that carry a PNG. The @2x ones are the retina forms of a
/// smaller icon: Ic11 is 16 points at 2x, 32 pixels.
enum class IcnsType : uint8_t { Icp4, Icp5, Icp6, Ic07, Ic08, Ic09, Ic10, Ic11, Ic12, Ic13, Ic14 };

struct IcnsTypeInfo {
    IcnsType type;
    std::string_view code; ///< the four characters written in the file
    uint32_t pixels;       ///< the side of the square PNG it holds
};

/// Every PNG-carrying type, each for one pixel size.
inline constexpr std::array<IcnsTypeInfo, 11> kIcnsTypes{{
    {IcnsType::Icp4, "icp4", 16},
    {IcnsType::Icp5, "icp5", 32},
    {IcnsType::Icp6, "icp6", 64},
    {IcnsType::Ic07, "ic07", 128},
    {IcnsType::Ic08, "ic08", 256},
    {IcnsType::Ic09, "ic09", 512},
    {IcnsType::Ic10, "ic10", 1024},
    {IcnsType::Ic11, "ic11", 32},
    {IcnsType::Ic12, "ic12", 64},
    {IcnsType::Ic13, "ic13", 256},
    {IcnsType::Ic14, "ic14", 512},
}};

/// The type's code and side; none for a value outside the enum.
const IcnsTypeInfo* icns_type_info(IcnsType type);

/// One element: a PNG file whose picture is `type`'s pixel size square.
struct IcnsImage {
    IcnsType type;
    std::vector<uint8_t> png;
};

/// The .icns file holding the images in the order given. Refused: no images,
/// a type given twice, bytes that are not a readable PNG, a PNG of another
/// size than its type's, a file past 4 GiB.
Result<std::vector<uint8_t>> encode_icns(const std::vector<IcnsImage>& images);
