#include "formats/icns.hpp"

#include "formats/png.hpp"

#include <limits>
#include <string>

// The file, every number big-endian:
//   "icns"             magic
//   u32 length         of the whole file, this header included
//   then per element:
//     char[4] type     e.g. "ic07"
//     u32 length       of the element, its 8 header bytes included
//     the data         here a whole PNG file

namespace {

constexpr size_t kHeaderSize = 8;

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The image's type, once it is known and its PNG has the type's size.
Result<const IcnsTypeInfo*> check(const IcnsImage& image) {
    const IcnsTypeInfo* info = icns_type_info(image.type);
    if (!info)
        return fail("unknown icon type " + std::to_string(int(image.type)));
    const std::string code(info->code);
    const auto picture = decode_png(image.png);
    if (!picture)
        return fail(code + ": not a PNG: " + picture.error());
    if (picture->width != info->pixels || picture->height != info->pixels) {
        return fail(code + ": the PNG is " + std::to_string(picture->width) + "x" +
                    std::to_string(picture->height) + ", the type holds " +
                    std::to_string(info->pixels) + "x" + std::to_string(info->pixels));
    }
    return info;
}

} // namespace

const IcnsTypeInfo* icns_type_info(IcnsType type) {
    for (const IcnsTypeInfo& info : kIcnsTypes) {
        if (info.type == type)
            return &info;
    }
    return nullptr;
}

Result<std::vector<uint8_t>> encode_icns(const std::vector<IcnsImage>& images) {
    if (images.empty())
        return fail("an icon file needs at least one image");
    std::vector<const IcnsTypeInfo*> infos;
    size_t total = kHeaderSize;
    for (const IcnsImage& image : images) {
        const IcnsTypeInfo* info = TRY(check(image));
        for (const IcnsTypeInfo* seen : infos) {
            if (seen == info)
                return fail(std::string(info->code) + ": given twice");
        }
        infos.push_back(info);
        total += kHeaderSize + image.png.size();
        if (total > std::numeric_limits<uint32_t>::max())
            return fail("the icon file would pass 4 GiB");
    }

    std::vector<uint8_t> out;
    out.reserve(total);
    out.insert(out.end(), {'i', 'c', 'n', 's'});
    put32(out, uint32_t(total));
    for (size_t i = 0; i < images.size(); ++i) {
        out.insert(out.end(), infos[i]->code.begin(), infos[i]->code.end());
        put32(out, uint32_t(kHeaderSize + images[i].png.size()));
        out.insert(out.end(), images[i].png.begin(), images[i].png.end());
    }
    return out;
}
