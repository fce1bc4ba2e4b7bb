// The quick PNG way against libpng on the same bytes: whatever the quick way
// takes, libpng takes too, at the same size and with the same pixels; what
// libpng refuses, the quick way declines. (It may decline more: libpng then
// decides.) The same holds for the quick way a row at a time, whose rows said
// to be ready are already libpng's. Inputs without the PNG signature get it
// in front.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "engine/assets/PngRgba.h"

namespace {

constexpr int kSide = 1024;  // both sides bounded alike, so no run takes gigabytes
const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// libpng's simplified reader, as the engine falls back on it; false when it refuses.
bool libpngReads(const std::vector<uint8_t>& file, int* w, int* h, std::vector<uint8_t>* out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_memory(&img, file.data(), file.size()) != 0;
    ok = ok && img.width <= unsigned(kSide) && img.height <= unsigned(kSide);
    if (ok) {
        img.format = PNG_FORMAT_RGBA;
        out->assign(PNG_IMAGE_SIZE(img), 0);
        ok = png_image_finish_read(&img, nullptr, out->data(), 0, nullptr) != 0;
        *w = int(img.width), *h = int(img.height);
    }
    png_image_free(&img);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (fuzz::quiet(), true);
    (void)ready;
    std::vector<uint8_t> file;
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) file.assign(kSignature, kSignature + 8);
    file.insert(file.end(), data, data + size);

    int lw = 0, lh = 0;
    std::vector<uint8_t> slow;
    const bool libpng = libpngReads(file, &lw, &lh, &slow);
    const size_t rowBytes = size_t(lw) * 4;

    std::vector<uint8_t> stepped;
    eng::image::PngRgbaSteps steps;
    bool going = steps.begin(file.data(), file.size(), kSide, kSide, false, &stepped);
    while (going && !steps.finished()) {
        going = steps.step(1);
        if (going && libpng && steps.width() == lw && size_t(steps.rowsReady()) <= size_t(lh))
            fuzz::check(std::memcmp(stepped.data(), slow.data(), steps.rowsReady() * rowBytes) == 0,
                        "rows said to be ready differ from libpng's");
    }
    if (going) {
        fuzz::check(libpng, "the quick way in steps took a file libpng refuses");
        fuzz::check(steps.width() == lw && steps.height() == lh,
                    "the quick way in steps read another size than libpng");
        fuzz::check(stepped == slow, "the quick way's pixels in steps differ from libpng's");
    } else {
        fuzz::check(stepped.empty(), "a picture declined in steps left pixels behind");
    }

    int w = 0, h = 0;
    std::vector<uint8_t> quick;
    if (!eng::image::decodePngRgba(file.data(), file.size(), kSide, kSide, false, &w, &h, &quick)) {
        fuzz::check(quick.empty(), "a declined picture left pixels behind");
        return 0;
    }
    fuzz::check(libpng, "the quick way took a file libpng refuses");
    fuzz::check(lw == w && lh == h, "the quick way read another size than libpng");
    fuzz::check(quick == slow, "the quick way's pixels differ from libpng's");
    return 0;
}
