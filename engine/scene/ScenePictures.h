#pragma once
// A screen's first frame would decode every picture its sprites show, one after
// another, on the drawing thread. This decodes them beforehand on worker threads,
// all at once, and returns when every one is decoded, so no frame shows the
// screen without its pictures. The results are taken on the calling thread, in
// drawing order; uploading stays the renderer's business on the drawing thread.
#include "engine/scene/Node.h"

namespace eng {

// Decodes the pictures not yet decoded of the sprites under each root (null
// roots are skipped); returns how many it decoded.
int decodeScenePictures(std::initializer_list<const Node*> roots);

// Worker threads used at most (1: decode on the calling thread, as drawing would).
void setPictureDecodeThreads(int threads);

}  // namespace eng
