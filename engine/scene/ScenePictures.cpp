#include "engine/scene/ScenePictures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/assets/Image.h"
#include "engine/base/Threads.h"
#include "engine/scene/Sprite.h"

namespace eng {

namespace {

int& threadLimit() {
    static int limit = 0;  // 0: as many as the machine has, up to kMostThreads
    return limit;
}
constexpr int kMostThreads = 8;
bool& inSteps() {
    static bool on = !kHaveThreads;
    return on;
}

struct Pending {
    const Texture* texture;
    bool shown;  // drawn by the next frame, as far as the tree tells
};

// Walks the tree as drawing does: a hidden node hides what is under it, and a
// sprite whose opacity comes to nothing draws nothing.
void collect(const Node& node, bool shown, uint8_t parentOpacity,
             std::unordered_map<const Texture*, size_t>& seen, std::vector<Pending>& out) {
    shown = shown && node.visible();
    const uint8_t opacity = uint8_t(node.opacity() * parentOpacity / 255);
    if (auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        const Texture* t = sprite->texture().get();
        if (t && !t->pendingDecode().empty()) {
            bool drawn = shown && opacity > 0;
            auto [at, added] = seen.emplace(t, out.size());
            if (added)
                out.push_back({t, drawn});
            else
                out[at->second].shown = out[at->second].shown || drawn;
        }
    }
    const uint8_t childOpacity = node.cascadeOpacity() ? opacity : 255;
    for (const auto& child : node.children()) collect(*child, shown, childOpacity, seen, out);
}

}  // namespace

void setPictureDecodeThreads(int threads) {
    threadLimit() = std::max(0, threads);
}

void setPictureDecodeInSteps(bool on) {
    inSteps() = on;
}

namespace {
int decodeThreads() {
    if (!kHaveThreads) return 1;  // a page without threads decodes on its own
    int hardware = int(std::thread::hardware_concurrency());
    return threadLimit() > 0 ? threadLimit() : std::clamp(hardware, 1, kMostThreads);
}
}  // namespace

// ---- PictureDecode

PictureDecode::PictureDecode() = default;

PictureDecode::~PictureDecode() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        queue_.clear();
    }
    for (auto& t : threads_) t.join();
}

int PictureDecode::add(std::initializer_list<const Node*> roots, bool shown) {
    std::unordered_map<const Texture*, size_t> seen;
    std::vector<Pending> found;
    for (const Node* root : roots)
        if (root) collect(*root, true, 255, seen, found);
    size_t before = pictures_.size();
    std::vector<size_t> fresh;
    for (const Pending& p : found) {
        bool drawn = shown && p.shown;
        if (auto at = index_.find(p.texture); at != index_.end()) {
            pictures_[at->second].shown = pictures_[at->second].shown || drawn;
            continue;
        }
        index_.emplace(p.texture, pictures_.size());
        fresh.push_back(pictures_.size());
        std::lock_guard<std::mutex> hold(lock_);
        Picture& added = pictures_.emplace_back();
        added.texture = refOf(const_cast<Texture*>(p.texture));
        added.shown = drawn;
        added.path = p.texture->pendingDecode();
        added.bounds = p.texture->decodeBounds();
    }
    for (const Picture& p : pictures_) uploading_ = uploading_ || p.shown;
    queue(std::move(fresh));
    return int(pictures_.size() - before);
}

bool PictureDecode::add(const Texture& picture, bool shown) {
    if (picture.pendingDecode().empty()) return false;
    if (auto at = index_.find(&picture); at != index_.end()) {
        pictures_[at->second].shown = pictures_[at->second].shown || shown;
        uploading_ = uploading_ || shown;
        return true;
    }
    size_t i = pictures_.size();
    index_.emplace(&picture, i);
    {
        std::lock_guard<std::mutex> hold(lock_);
        Picture& added = pictures_.emplace_back();
        added.texture = refOf(const_cast<Texture*>(&picture));
        added.shown = shown;
        added.path = picture.pendingDecode();
        added.bounds = picture.decodeBounds();
    }
    uploading_ = uploading_ || shown;
    queue({i});
    return true;
}

void PictureDecode::queue(std::vector<size_t> fresh) {
    if (fresh.empty()) return;
    // The biggest pictures first, so the last one to finish is a small one.
    auto area = [&](size_t i) {
        const Texture& t = *pictures_[i].texture;
        return t.width() * t.height();
    };
    std::stable_sort(fresh.begin(), fresh.end(), [&](size_t a, size_t b) { return area(a) > area(b); });
    std::lock_guard<std::mutex> hold(lock_);
    queue_.insert(queue_.end(), fresh.begin(), fresh.end());
}

void PictureDecode::startWorkers(int most) {
    std::lock_guard<std::mutex> hold(lock_);
    while (active_ < most && size_t(active_) < queue_.size()) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            return;  // no more threads: the ones there are share the rest
        }
        ++active_;
    }
}

void PictureDecode::work() {
    while (decodeOne()) {
    }
    std::lock_guard<std::mutex> hold(lock_);
    --active_;
}

bool PictureDecode::decodeOne() {
    Picture* p = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_ || queue_.empty()) return false;
        p = &pictures_[queue_.front()];
        queue_.pop_front();
        p->started = true;
    }
    Decoded& d = p->result;
    d.ok = image::decodeFile(p->path, &d.width, &d.height, &d.rgba, true, p->bounds);
    {
        std::lock_guard<std::mutex> hold(lock_);
        p->done = true;
    }
    finished_.notify_all();
    return true;
}

int PictureDecode::workers() {
    std::lock_guard<std::mutex> hold(lock_);
    return active_;
}

bool PictureDecode::isDone(size_t i) {
    std::lock_guard<std::mutex> hold(lock_);
    return pictures_[i].done;
}

void PictureDecode::waitFor(size_t i) {
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return pictures_[i].done; });
}

bool PictureDecode::reserveNext(PictureUploader* uploader) {
    if (!uploader) return false;
    for (reserveFrom_ = std::max(reserveFrom_, taken_); reserveFrom_ < pictures_.size();
         ++reserveFrom_) {
        Picture& p = pictures_[reserveFrom_];
        if (!p.shown || p.reserved || isDone(reserveFrom_)) continue;
        p.reserved = true;
        uploader->reserve(*p.texture);
        return true;
    }
    return false;
}

void PictureDecode::take(size_t i, PictureUploader* uploader) {
    Picture& p = pictures_[i];
    Decoded d = std::move(p.result);
    p.texture->adoptDecoded(d.ok, d.width, d.height, std::move(d.rgba));
    if (uploader && p.shown) uploader->upload(*p.texture);
    release(p);
}

void PictureDecode::release(Picture& p) {
    index_.erase(p.texture.get());
    p.texture.reset();  // it need not outlive its sprites for this
}

bool PictureDecode::claim(size_t i) {
    std::lock_guard<std::mutex> hold(lock_);
    if (pictures_[i].started) return false;
    std::erase(queue_, i);
    pictures_[i].started = true;
    return true;
}

void PictureDecode::start() {
    if (decodeThreads() > 1) startWorkers(decodeThreads());
}

bool PictureDecode::takeReady(PictureUploader* uploader, double deadline) {
    const bool serial = decodeThreads() <= 1;
    if (serial && inSteps()) return takeInSteps(uploader, deadline);
    if (!serial) startWorkers(decodeThreads());
    using Clock = std::chrono::steady_clock;
    bool first = true;
    do {
        if (done()) return true;
        size_t i = taken_;
        if (serial && claim(i)) {
            // Decoded here, one a call, as drawing would (nor sent up early).
            pictures_[i].texture->pixels();
            release(pictures_[i]);
            ++taken_;
        } else if (isDone(i)) {
            take(i, uploader);
            ++taken_;
        } else if (!(first && reserveNext(uploader))) {
            // Room is made only first in a call: a large picture's may take a
            // frame's few milliseconds by itself. The workers are at it; with
            // none at all (none could be started), this thread is the one.
            if (workers() > 0 || !decodeOne()) return false;
        }
        first = false;
    } while (std::chrono::duration<double>(Clock::now().time_since_epoch()).count() < deadline);
    return done();
}

void PictureDecode::finish(PictureUploader* uploader) {
    // With an uploader this thread has GPU work of its own, so every worker
    // is a thread of its own; without, this thread is one of them. One
    // picture alone is decoded here, as drawing would.
    const bool serial = decodeThreads() <= 1 || pictures_.size() - taken_ <= 1;
    if (!serial) startWorkers(uploader && uploading_ ? decodeThreads() : decodeThreads() - 1);
    for (; taken_ < pictures_.size(); ++taken_) {
        if (pictures_[taken_].steps) {  // begun in steps: the rest of it now
            pictures_[taken_].steps->step(std::numeric_limits<double>::infinity());
            takeStepped(taken_, uploader);
            continue;
        }
        if (serial && claim(taken_)) {
            pictures_[taken_].texture->pixels();
            release(pictures_[taken_]);
            continue;
        }
        while (!isDone(taken_))
            if (!reserveNext(uploader) && !decodeOne()) waitFor(taken_);
        take(taken_, uploader);
    }
}

// ---- in steps, on this thread

bool PictureDecode::takeInSteps(PictureUploader* uploader, double deadline) {
    using Clock = std::chrono::steady_clock;
    do {
        if (done()) return true;
        Picture& p = pictures_[taken_];
        if (!p.steps) {
            claim(taken_);
            p.steps = std::make_unique<image::StepDecode>(p.path, true, p.bounds);
            if (uploader && p.shown && !p.reserved) {
                p.reserved = true;
                uploader->reserve(*p.texture);
            }
        }
        if (p.steps->step(deadline)) {
            takeStepped(taken_, uploader);
            ++taken_;
        } else {
            sendRows(p, uploader);
        }
    } while (std::chrono::duration<double>(Clock::now().time_since_epoch()).count() < deadline);
    return done();
}

void PictureDecode::sendRows(Picture& p, PictureUploader* uploader) {
    if (!uploader || !p.shown) return;
    const Texture& t = *p.texture;
    const int ready = p.steps->rowsReady();
    // Rows of another size than the header said go nowhere: the decode is refused.
    if (ready <= p.sent || p.steps->expectedWidth() != t.width() || ready > t.height()) return;
    const size_t rowBytes = size_t(t.width()) * 4;
    uploader->uploadRows(t, p.sent, ready - p.sent, p.steps->pixels() + size_t(p.sent) * rowBytes,
                         false);
    p.sent = ready;
}

void PictureDecode::takeStepped(size_t i, PictureUploader* uploader) {
    Picture& p = pictures_[i];
    image::StepDecode& decode = *p.steps;
    // The rows sent are these pixels' unless they were made again, or the
    // picture was decoded elsewhere meanwhile.
    const int from = decode.madeAgain() || p.texture->pixelsLoaded() ? 0 : p.sent;
    p.texture->adoptDecoded(decode.ok(), decode.width(), decode.height(), decode.take());
    p.steps.reset();
    if (uploader && p.shown) {
        const std::vector<uint8_t>& px = p.texture->pixels();  // taken: nothing to decode
        const int w = p.texture->width(), h = p.texture->height();
        if (px.empty())
            uploader->upload(*p.texture);  // refused: it loses its room
        else
            uploader->uploadRows(*p.texture, from, h - from, px.data() + size_t(from) * size_t(w) * 4,
                                 true);
    }
    release(p);
}

// ---- all at once

int decodeScenePictures(std::initializer_list<const Node*> roots, PictureUploader* uploader) {
    PictureDecode decode;
    int added = decode.add(roots, true);
    decode.finish(uploader);
    return added;
}

}  // namespace eng
