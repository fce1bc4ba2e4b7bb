#pragma once
// An offscreen picture: nodes drawn between begin() and end() (each with its
// own world transform, as at the moment it is drawn) become a texture that a
// sprite can show and that can be saved as a PNG file. Drawing goes through
// the registered eng::Graphics; without one, begin() and end() log and answer
// false and nothing else happens.
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/base/Color.h"
#include "engine/base/Object.h"

namespace eng {

class DrawRecording;
class Node;

class RenderTexture : public Object {
  public:
    // Null (logged) for a size outside 1..8192.
    static Ref<RenderTexture> create(int width, int height);
    bool init(int width, int height);
    ~RenderTexture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    // What the picture starts as (premultiplied); transparent by default.
    void setClearColor(Color4F c) { clear_ = c; }

    bool begin();
    // Draws the node and its children where they stand in the world; world
    // coordinates (0, 0)..(width, height) cover the picture.
    void draw(Node* node);
    bool end();
    bool drawing() const { return recording_; }

    // The picture of the last successful end() (premultiplied), or null.
    const Ref<Texture>& texture() const { return texture_; }
    // Writes the picture as a PNG file through Files (relative names go to the
    // writable directory, atomically). False (logged) when there is no picture.
    bool saveToFile(const std::string& name) const;

  private:
    int width_ = 0, height_ = 0;
    Color4F clear_{0, 0, 0, 0};
    bool recording_ = false;
    DrawRecording* rec_ = nullptr;
    Ref<Texture> texture_;
};

}  // namespace eng
