#include "engine/scene/ScenePictures.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/assets/Image.h"
#include "engine/scene/Sprite.h"

namespace eng {

namespace {

int& threadLimit() {
    static int limit = 0;  // 0: as many as the machine has, up to kMostThreads
    return limit;
}
constexpr int kMostThreads = 8;

void collect(const Node& node, std::unordered_set<const Texture*>& seen,
             std::vector<const Texture*>& out) {
    if (auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        const Texture* t = sprite->texture().get();
        if (t && !t->pendingDecode().empty() && seen.insert(t).second) out.push_back(t);
    }
    for (const auto& child : node.children()) collect(*child, seen, out);
}

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

}  // namespace

void setPictureDecodeThreads(int threads) {
    threadLimit() = std::max(0, threads);
}

int decodeScenePictures(std::initializer_list<const Node*> roots) {
    std::unordered_set<const Texture*> seen;
    std::vector<const Texture*> pending;
    for (const Node* root : roots)
        if (root) collect(*root, seen, pending);
    if (pending.empty()) return 0;

    int hardware = int(std::thread::hardware_concurrency());
    int limit = threadLimit() > 0 ? threadLimit() : std::clamp(hardware, 1, kMostThreads);
    int workers = std::min(limit, int(pending.size()));
    if (workers <= 1) {
        for (const Texture* t : pending) t->pixels();
        return int(pending.size());
    }

    // The biggest pictures first, so the last one to finish is a small one.
    std::vector<size_t> order(pending.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pending[a]->width() * pending[a]->height() >
               pending[b]->width() * pending[b]->height();
    });
    // Workers only read the paths and fill their own slots; the textures are
    // touched again only on this thread, after every worker has finished.
    std::vector<std::string> paths;
    std::vector<image::Bounds> bounds;
    paths.reserve(pending.size());
    bounds.reserve(pending.size());
    for (const Texture* t : pending) {
        paths.push_back(t->pendingDecode());
        bounds.push_back(t->decodeBounds());
    }
    std::vector<Decoded> results(pending.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < order.size();) {
            Decoded& d = results[order[k]];
            d.ok = image::decodeFile(paths[order[k]], &d.width, &d.height, &d.rgba, true,
                                     bounds[order[k]]);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers - 1));
    for (int i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there are share the rest
        }
    }
    work();
    for (auto& t : threads) t.join();

    for (size_t i = 0; i < pending.size(); ++i)
        pending[i]->adoptDecoded(results[i].ok, results[i].width, results[i].height,
                                 std::move(results[i].rgba));
    return int(pending.size());
}

}  // namespace eng
