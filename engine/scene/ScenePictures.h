#pragma once
// A screen's first frame would decode every picture its sprites show, one after
// another, on the drawing thread. This decodes them beforehand on worker threads,
// all at once, so no frame shows the screen without its pictures. The results
// are taken on the calling thread, in drawing order.
//
// Meanwhile the calling thread, which owns the GPU, need not sit idle: given an
// uploader, it makes room on the GPU for each picture the first frame shows
// while that picture is still being decoded, and sends each one up as soon as
// its pixels are taken.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/assets/DecodeSteps.h"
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
    // A picture decoded in pieces goes up in pieces: rows [first, first +
    // count) of it, into its room; with `last` its decode has been taken
    // and these are the rows still missing.
    virtual void uploadRows(const Texture& picture, int first, int count, const uint8_t* rows,
                            bool last) {
        (void)first, (void)count, (void)rows;
        if (last) upload(picture);
    }
};

// The decodes of one screen's pictures, going on while frames are drawn: the
// pictures can be added before the screen is shown (as soon as it is built)
// and again when it is, and taken a few at a time, so that no frame waits for
// all of them. Only the thread that made it touches the textures; the workers
// see only the files. Dropping it lets the decodes under way finish first.
class PictureDecode {
  public:
    PictureDecode();
    ~PictureDecode();
    PictureDecode(const PictureDecode&) = delete;
    PictureDecode& operator=(const PictureDecode&) = delete;

    // Adds the pictures not yet decoded of the sprites under each root (null
    // roots are skipped) and starts decoding them. With `shown`, the ones the
    // next frame draws (as far as the tree tells) are marked for the uploader.
    // Returns how many were added.
    int add(std::initializer_list<const Node*> roots, bool shown);
    // The same for one picture (false when it needs no decoding).
    bool add(const Texture& picture, bool shown);
    // Starts decoding what was added on worker threads (which takeReady and
    // finish also do).
    void start();
    size_t size() const { return pictures_.size(); }
    // Whether every picture added has been taken.
    bool done() const { return taken_ == pictures_.size(); }

    // Takes every decoded picture in order, up to the first still being
    // decoded, and makes room for and uploads the shown ones, until
    // `deadline` (seconds of the steady clock) has passed; at least one
    // piece of work is done each call. With one decode thread, this thread
    // decodes the next one itself (and sends nothing up, as drawing would);
    // decoding in steps, it decodes a piece of it and sends up its rows.
    // True once everything is taken.
    bool takeReady(PictureUploader* uploader, double deadline);
    // Takes everything, waiting for what is still being decoded.
    void finish(PictureUploader* uploader);

  private:
    struct Decoded {
        bool ok = false;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    struct Picture {
        Ref<Texture> texture;
        bool shown = false, reserved = false;
        // The workers' part, under lock_ until `done`.
        std::string path;
        image::Bounds bounds;
        bool started = false, done = false;
        Decoded result;
        // Decoded in steps on this thread: the decode, and the rows sent up.
        std::unique_ptr<image::StepDecode> steps;
        int sent = 0;
    };

    // Workers up to `most` running, and no more than there are pictures waiting.
    void startWorkers(int most);
    void work();
    // Takes picture i off the workers' queue for this thread; false when one has it.
    bool claim(size_t i);
    // Decodes the next picture nobody has started; false when none is left.
    bool decodeOne();
    bool isDone(size_t i);
    int workers();
    void waitFor(size_t i);
    // Room for the next shown picture still decoding; false when there is none.
    bool reserveNext(PictureUploader* uploader);
    void take(size_t i, PictureUploader* uploader);
    bool takeInSteps(PictureUploader* uploader, double deadline);
    void sendRows(Picture& p, PictureUploader* uploader);
    void takeStepped(size_t i, PictureUploader* uploader);
    void release(Picture& p);

    void queue(std::vector<size_t> fresh);

    std::deque<Picture> pictures_;  // in drawing order; they stay where they are
    std::unordered_map<const Texture*, size_t> index_;
    size_t taken_ = 0, reserveFrom_ = 0;
    bool uploading_ = false;  // some picture is shown: a worker per job, this thread uploads

    std::mutex lock_;
    std::condition_variable finished_;
    std::deque<size_t> queue_;  // pictures not started, biggest of each add first
    bool stop_ = false;
    int active_ = 0;  // workers running
    std::vector<std::thread> threads_;
};

// Decodes the pictures not yet decoded of the sprites under each root (null
// roots are skipped); returns how many it decoded. The uploader, if any, is
// called on this thread for the pictures of the sprites the next frame draws.
int decodeScenePictures(std::initializer_list<const Node*> roots,
                        PictureUploader* uploader = nullptr);

// Worker threads used at most (1: decode on the calling thread, as drawing would).
void setPictureDecodeThreads(int threads);
// With one thread, a screen taken over frames has its pictures decoded a
// piece at a time and sent up row by row, so no frame waits for a whole
// picture: what a page without threads does (the default there only).
void setPictureDecodeInSteps(bool on);

}  // namespace eng
