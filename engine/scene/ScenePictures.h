#pragma once
// A screen's first frame would decode every picture its sprites show, one after
// another, on the drawing thread. This decodes them beforehand on worker threads,
// all at once, and returns when every one is decoded, so no frame shows the
// screen without its pictures. The results are taken on the calling thread, in
// drawing order.
//
// Meanwhile the calling thread, which owns the GPU, need not sit idle: given an
// uploader, it makes room on the GPU for each picture the first frame shows
// while that picture is still being decoded, and sends each one up as soon as
// its pixels are taken.
#include "engine/assets/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

class PictureUploader {
  public:
    virtual ~PictureUploader() = default;
    // Room on the GPU for a picture whose pixels are still being decoded.
    virtual void reserve(const Texture& picture) = 0;
    // The picture's decode has been taken (it may have failed): send it up.
    virtual void upload(const Texture& picture) = 0;
};

// Decodes the pictures not yet decoded of the sprites under each root (null
// roots are skipped); returns how many it decoded. The uploader, if any, is
// called on this thread for the pictures of the sprites the next frame draws.
int decodeScenePictures(std::initializer_list<const Node*> roots,
                        PictureUploader* uploader = nullptr);

// Worker threads used at most (1: decode on the calling thread, as drawing would).
void setPictureDecodeThreads(int threads);

}  // namespace eng
