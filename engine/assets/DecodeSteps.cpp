/*
 * Turns one picture file into RGBA rows in short turns, so the caller gets its thread back between
 * them. step() runs piece() until the deadline, and piece() picks the work by stage_: Open reads
 * and sniffs the file, Png and Jpeg add rows to rgba_. A PNG the pieces decline, or an unknown
 * format, goes to whole(), which starts over from file_. Success and failure both pass through
 * end(), and file_ must stay unchanged until then because libjpeg reads straight from it.
 */
#include "engine/assets/DecodeSteps.h"

#include <algorithm>
#include <chrono>

#include "engine/assets/ImageParts.h"
#include "engine/assets/PngRgba.h"
#include "engine/base/Log.h"

namespace eng::image {

// libjpeg's state between pieces. Its errors longjmp back into the piece
// that was running; nothing with a destructor lives in those frames.
struct StepDecode::Jpeg {
    jpeg_decompress_struct cinfo{};
    detail::JpegError err{};
    bool created = false;
    size_t stride = 0;
    ~Jpeg() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

StepDecode::StepDecode(std::string path, bool premultiply, Bounds bounds)
    : path_(std::move(path)), premultiply_(premultiply), bounds_(bounds) {}

// Defined here because the unique_ptr members need the full PngRgbaSteps and Jpeg types to delete
// them.
StepDecode::~StepDecode() = default;

bool StepDecode::step(double deadline) {
    using Clock = std::chrono::steady_clock;
    while (!finished()) {
        piece(kPieceBytes);
        if (std::chrono::duration<double>(Clock::now().time_since_epoch()).count() >= deadline)
            break;
    }
    return finished();
}

void StepDecode::piece(size_t bytes) {
    switch (stage_) {
        case Stage::Open:
            open();
            break;
        case Stage::Png:
            pngPiece(bytes);
            break;
        case Stage::Jpeg:
            if (jpeg_->created)
                jpegPiece(bytes);
            else
                jpegStart();
            break;
        case Stage::Done:
            break;
    }
}

void StepDecode::open() {
    // The file is read in a piece of its own, its chunks checked in the next.
    if (file_.empty() && !read_) {
        // Tells an empty file from one not read yet: without it a file of no bytes would be read
        // again in every piece and never finish.
        read_ = true;
        if (!detail::readWhole(path_, &file_)) end(false, 0, 0);
        return;
    }
    switch (sniff(file_.data(), file_.size())) {
        case Format::Png:
            png_ = std::make_unique<PngRgbaSteps>();
            if (png_->begin(file_.data(), file_.size(), bounds_.width, bounds_.height,
                            premultiply_, &rgba_)) {
                stage_ = Stage::Png;
                return;
            }
            break;
        case Format::Jpeg:
            jpeg_ = std::make_unique<Jpeg>();
            stage_ = Stage::Jpeg;
            return;
        case Format::Unknown:
            break;
    }
    whole();
}

void StepDecode::whole() {
    // What the pieces cannot take is decoded as decodeFile would, and says why.
    madeAgain_ = rowsReady() > 0;
    // Must follow rowsReady() above, which reads png_ while the stage is still Png.
    png_.reset();
    int w = 0, h = 0;
    bool ok = detail::decodeBytes(file_, path_.c_str(), &w, &h, &rgba_, premultiply_, bounds_);
    end(ok, w, h);
}

void StepDecode::pngPiece(size_t bytes) {
    if (!png_->step(bytes)) {
        whole();
        return;
    }
    if (png_->finished()) end(true, png_->width(), png_->height());
}

void StepDecode::jpegStart() {
    Jpeg& j = *jpeg_;
    detail::jpegErrors(&j.cinfo, &j.err, path_.c_str());
    // An error in the libjpeg calls below lands here. end() destroys the object j refers to, so
    // nothing may use j afterwards.
    if (setjmp(j.err.jump)) {
        end(false, 0, 0);
        return;
    }
    jpeg_create_decompress(&j.cinfo);
    j.created = true;
    jpeg_mem_src(&j.cinfo, file_.data(), static_cast<unsigned long>(file_.size()));
    jpeg_read_header(&j.cinfo, TRUE);
    if (!detail::sizeAllowed(path_.c_str(), j.cinfo.image_width, j.cinfo.image_height, bounds_)) {
        end(false, 0, 0);
        return;
    }
    j.cinfo.out_color_space = JCS_EXT_RGBA;  // alpha filled with 255
    // A JPEG of several scans is read to its end in this call, so this piece can take much longer
    // than the others.
    jpeg_start_decompress(&j.cinfo);
    j.stride = size_t(j.cinfo.output_width) * 4;
    rgba_.reserve(j.stride * j.cinfo.output_height);  // cleared a piece at a time
}

void StepDecode::jpegPiece(size_t bytes) {
    Jpeg& j = *jpeg_;
    // Armed again for each piece, since the jump set in jpegStart belongs to a frame that has
    // returned.
    if (setjmp(j.err.jump)) {
        end(false, 0, 0);
        return;
    }
    jpeg_decompress_struct& c = j.cinfo;
    bool cut = false;
    // A row 1000 pixels wide is 4000 bytes, so 131072 bytes give 32 rows; a row longer than the
    // whole piece still gets its turn.
    const size_t rows = std::max<size_t>(1, bytes / j.stride);
    // Grows within the capacity reserved in jpegStart, so rows already read through pixels() stay
    // where they are.
    rgba_.resize(j.stride * std::min<size_t>(c.output_height, c.output_scanline + rows));
    for (size_t left = rows; left > 0 && c.output_scanline < c.output_height; --left) {
        JSAMPROW row = rgba_.data() + j.stride * c.output_scanline;
        if (jpeg_read_scanlines(&c, &row, 1) != 1) {
            cut = true;
            break;
        }
    }
    if (!cut && c.output_scanline < c.output_height) return;
    const bool complete = c.output_scanline == c.output_height;
    // Finishing before the last row is an error to libjpeg. The call also reads on to the end
    // marker and may set truncated there, so that flag is tested after it.
    if (complete) jpeg_finish_decompress(&c);
    const int w = int(c.output_width), h = int(c.output_height);
    if (!complete || j.err.truncated) {
        logWarning("image: %s: picture data ends early", path_.c_str());
        end(false, 0, 0);
        return;
    }
    end(true, w, h);
}

void StepDecode::end(bool ok, int width, int height) {
    ok_ = ok;
    width_ = ok ? width : 0;
    height_ = ok ? height : 0;
    if (!ok) rgba_.clear();
    png_.reset();
    jpeg_.reset();
    // clear() would keep the capacity; the swap gives the memory back.
    std::vector<uint8_t>().swap(file_);
    stage_ = Stage::Done;
}

int StepDecode::rowsReady() const {
    switch (stage_) {
        case Stage::Png:
            return png_->rowsReady();
        case Stage::Jpeg:
            return jpeg_->created ? int(jpeg_->cinfo.output_scanline) : 0;
        case Stage::Done:
            return height_;
        case Stage::Open:
            break;
    }
    return 0;
}

int StepDecode::expectedWidth() const {
    switch (stage_) {
        case Stage::Png:
            return png_->width();
        case Stage::Jpeg:
            return jpeg_->created ? int(jpeg_->cinfo.output_width) : 0;
        case Stage::Done:
            return width_;
        case Stage::Open:
            break;
    }
    return 0;
}

}  // namespace eng::image
