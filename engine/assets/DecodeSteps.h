#pragma once
// A picture file decoded a piece at a time, for a thread that may not stop for
// a whole picture: a web page's only thread, between its frames. It ends with
// what decodeFile gives and logs what decodeFile logs. Our usual PNGs (8-bit
// RGBA) come a few rows a piece and baseline JPEGs a few scanlines; any other
// PNG is libpng's, decoded whole in one piece.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Image.h"

namespace eng::image {

class PngRgbaSteps;

class StepDecode {
  public:
    // What a piece decodes at most (but a row at least), in bytes of pixels.
    static constexpr size_t kPieceBytes = 128 * 1024;

    explicit StepDecode(std::string path, bool premultiply = true, Bounds bounds = {});
    ~StepDecode();
    StepDecode(const StepDecode&) = delete;
    StepDecode& operator=(const StepDecode&) = delete;

    // Decodes until `deadline` (seconds of the steady clock) has passed, one
    // piece at least; true once finished.
    bool step(double deadline);
    bool finished() const { return stage_ == Stage::Done; }
    // Once finished: decodeFile's answer, and its pixels.
    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<uint8_t> take() { return std::move(rgba_); }
    // The rows from the top already final, for sending up as they come
    // (their pixels from pixels()); the picture's size is known once positive.
    int rowsReady() const;
    int expectedWidth() const;
    const uint8_t* pixels() const { return rgba_.data(); }
    // Whether rows said to be ready before were made again since, from the
    // whole file (the pieces declined it): then they must be taken again.
    bool madeAgain() const { return madeAgain_; }

  private:
    enum class Stage { Open, Png, Jpeg, Done };
    struct Jpeg;
    void piece(size_t bytes);
    void open();
    void pngPiece(size_t bytes);
    void jpegStart();
    void jpegPiece(size_t bytes);
    void whole();
    void end(bool ok, int width, int height);

    std::string path_;
    bool premultiply_;
    Bounds bounds_;
    Stage stage_ = Stage::Open;
    std::vector<uint8_t> file_, rgba_;
    std::unique_ptr<PngRgbaSteps> png_;
    std::unique_ptr<Jpeg> jpeg_;
    bool read_ = false, ok_ = false, madeAgain_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace eng::image
