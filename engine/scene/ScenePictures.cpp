#include "engine/scene/ScenePictures.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The decodes of one call: workers take jobs in turn and mark each one done;
// only the thread that made it touches the textures.
class Decodes {
  public:
    explicit Decodes(const std::vector<Pending>& pending)
        : results_(pending.size()), done_(pending.size(), 0) {
        paths_.reserve(pending.size());
        bounds_.reserve(pending.size());
        for (const Pending& p : pending) {
            paths_.push_back(p.texture->pendingDecode());
            bounds_.push_back(p.texture->decodeBounds());
        }
        // The biggest pictures first, so the last one to finish is a small one.
        order_.resize(pending.size());
        for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
            return pending[a].texture->width() * pending[a].texture->height() >
                   pending[b].texture->width() * pending[b].texture->height();
        });
    }

    // Decodes the next job not yet taken; false when none is left.
    bool decodeOne() {
        size_t k = next_.fetch_add(1);
        if (k >= order_.size()) return false;
        size_t i = order_[k];
        Decoded& d = results_[i];
        d.ok = image::decodeFile(paths_[i], &d.width, &d.height, &d.rgba, true, bounds_[i]);
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_[i] = 1;
        }
        finished_.notify_all();
        return true;
    }
    void work() {
        while (decodeOne()) {
        }
    }
    bool isDone(size_t i) {
        std::lock_guard<std::mutex> hold(lock_);
        return done_[i] != 0;
    }
    void waitFor(size_t i) {
        std::unique_lock<std::mutex> hold(lock_);
        finished_.wait(hold, [&] { return done_[i] != 0; });
    }
    // Only once isDone(i) or waitFor(i) has seen it done.
    Decoded& result(size_t i) { return results_[i]; }

  private:
    std::vector<std::string> paths_;
    std::vector<image::Bounds> bounds_;
    std::vector<size_t> order_;
    std::vector<Decoded> results_;
    std::atomic<size_t> next_{0};
    std::mutex lock_;
    std::condition_variable finished_;
    std::vector<char> done_;
};

void adopt(const Texture& t, Decoded& d) {
    t.adoptDecoded(d.ok, d.width, d.height, std::move(d.rgba));
}

}  // namespace

void setPictureDecodeThreads(int threads) {
    threadLimit() = std::max(0, threads);
}

int decodeScenePictures(std::initializer_list<const Node*> roots, PictureUploader* uploader) {
    std::unordered_map<const Texture*, size_t> seen;
    std::vector<Pending> pending;
    for (const Node* root : roots)
        if (root) collect(*root, true, 255, seen, pending);
    if (pending.empty()) return 0;

    int hardware = int(std::thread::hardware_concurrency());
    int limit = !kHaveThreads     ? 1
                : threadLimit() > 0 ? threadLimit()
                                    : std::clamp(hardware, 1, kMostThreads);
    int workers = std::min(limit, int(pending.size()));
    if (workers <= 1) {
        for (const Pending& p : pending) p.texture->pixels();
        return int(pending.size());
    }

    Decodes decodes(pending);
    // With an uploader this thread has GPU work of its own, so every worker
    // is a thread of its own; without, this thread is one of them. However
    // this call ends, the workers finish their jobs and are joined first.
    struct Joined {
        std::vector<std::thread> threads;
        ~Joined() {
            for (auto& t : threads) t.join();
        }
    } running;
    std::vector<std::thread>& threads = running.threads;
    const int spawn = uploader ? workers : workers - 1;
    threads.reserve(size_t(spawn));
    for (int i = 0; i < spawn; ++i) {
        try {
            threads.emplace_back([&decodes] { decodes.work(); });
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there are share the rest
        }
    }

    // The pictures are taken in drawing order, so what taking them logs comes
    // out as drawing would have logged it. While one is not in yet, this
    // thread makes room for the shown ones, else decodes a job of its own.
    size_t reserved = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        reserved = std::max(reserved, i);  // those before are up already
        while (!decodes.isDone(i)) {
            while (uploader && reserved < pending.size() && !pending[reserved].shown) ++reserved;
            if (uploader && reserved < pending.size()) {
                uploader->reserve(*pending[reserved++].texture);
            } else if (!decodes.decodeOne()) {
                decodes.waitFor(i);
            }
        }
        adopt(*pending[i].texture, decodes.result(i));
        if (uploader && pending[i].shown) uploader->upload(*pending[i].texture);
    }
    return int(pending.size());
}

}  // namespace eng
