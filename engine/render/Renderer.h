#pragma once
// The drawer on OpenGL ES 2.0. Quads and meshes that share a texture, a blend
// mode and a clip are gathered into one draw call (with 32-bit indices where the
// GPU has them; 16-bit ones split a run every 65536 vertices; a batch holding a
// mesh sends 16-bit ones whenever they reach). Textures go to the GPU on
// first use and again whenever their pixels change; everything the renderer made
// belongs to one context generation, so after a lost context a fresh generation
// reloads shaders and textures as they are next needed.
//
// The GL context must be current whenever a method that touches GL runs
// (begin, end, flush, readPixels, the Drawer calls, the destructor).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/render/GrowBuffer.h"
#include "engine/scene/CurledPage.h"
#include "engine/scene/Drawer.h"

namespace eng {

// Where a frame (or an offscreen picture) is drawn.
struct RenderTarget {
    uint32_t framebuffer = 0;   // GL framebuffer name
    Size pixels;                // its size
    Rect viewport;              // pixels, origin bottom-left: where `world` lands
    Rect world;                 // the design-space rectangle shown in the viewport
    Color4F clear{0, 0, 0, 1};  // the whole target is cleared to this (borders included)
};

struct RenderStats {
    int drawCalls = 0;
    int quads = 0;
    int meshes = 0;
    int vertices = 0;
    int uploads = 0;  // textures sent to the GPU
};

class Renderer : public Drawer {
  public:
    // Asked, when a picture to be drawn has not been decoded yet, whether it
    // is decoded elsewhere meanwhile (true: this time it is not drawn).
    class LateDecodes {
      public:
        virtual ~LateDecodes() = default;
        virtual bool later(const Texture& picture) = 0;
    };

    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts drawing into `target`: clears it, maps target.world onto the viewport.
    // Targets nest (an offscreen picture drawn in the middle of a frame): end()
    // returns to the one before. Statistics count from the outermost begin().
    // False when the GL objects could not be made (shader failure; logged).
    bool begin(const RenderTarget& target);
    // Sends what is gathered and finishes the target.
    void end();
    bool drawing() const { return !targets_.empty(); }

    // Drawer
    void quad(const Texture* texture, const Vertex corners[4], BlendMode blend) override;
    void mesh(const Texture* texture, const Vertex* vertices, int vertexCount,
              const uint16_t* indices, int indexCount, BlendMode blend) override;
    void pushClip(const Rect& world) override;
    void popClip() override;
    // Drawn with its triangles kept on the GPU (for the last size drawn):
    // only the corners are sent each time. What is gathered before goes first.
    void grid(const Texture* texture, const Vertex* vertices, int columns, int rows,
              BlendMode blend) override;
    // Bent by a program of its own from a grid kept on the GPU: only the
    // triangle order is sent each time. What is gathered before goes first.
    void curledPage(const Texture* texture, CurledPage& page, const Affine& world,
                    BlendMode blend) override;

    // Sends the gathered geometry now.
    void flush();

    // The GL texture that holds a GPU-only picture (Texture::onGpu), made on
    // first use with undefined contents; 0 when it cannot be made. Draw into
    // it through a framebuffer, then draw it like any texture.
    uint32_t gpuPicture(const Texture& picture);

    // Between frames, for the next one: room on the GPU for a picture whose
    // pixels are still being decoded (reserve), and a decoded picture sent up
    // (upload, into its room if it has one), so that the frame finds them
    // there. One the next frame does not draw after all leaves the GPU at its
    // end; one that failed to decode just loses its room, and drawing it says
    // why as it always has. Uploads count in the next frame's statistics.
    void reserve(const Texture& picture);
    void upload(const Texture& picture);
    // A picture decoded in pieces sent up in pieces, into its room: rows
    // [first, first + count); with `last`, its pixels are taken and it is in
    // (without room, it is then sent up whole).
    void uploadRows(const Texture& picture, int first, int count, const uint8_t* rows, bool last);
    // While on, what went up between frames stays on the GPU though no frame
    // draws it (a screen being readied over a few frames); the frame ending
    // after it is turned off applies the rule above.
    void keepUploads(bool on) { keepUploads_ = on; }
    // Not owned; null (the default): a picture is decoded when first drawn.
    void setLateDecodes(LateDecodes* late) { late_ = late; }

    // Reads a rectangle (pixels, origin bottom-left) of the bound framebuffer as
    // RGBA8 rows top-down.
    static bool readPixels(int x, int y, int width, int height, std::vector<uint8_t>* out);

    // The context is gone (or about to be replaced): forget every GL object
    // without touching GL. The next begin() makes a new generation.
    void contextLost();
    uint32_t generation() const { return generation_; }

    // Statistics of the last finished frame, and of the one being drawn.
    const RenderStats& lastFrame() const { return last_; }
    const RenderStats& current() const { return stats_; }

    // GPU textures not used for this many frames are deleted (re-uploaded if drawn again).
    // Textures that are destroyed leave the GPU at the end of the next frame.
    void setEvictAfterFrames(unsigned frames) { evictAfter_ = frames; }
    size_t residentTextures() const { return resident_.size(); }
    // True when one draw call may reach past 65536 vertices.
    bool wideIndices() const { return wideIndices_; }

  protected:
    Vertex* openQuadRoom(const Texture* texture, BlendMode blend) override;

  private:
    struct GpuVertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    struct Resident {
        const Texture* owner;  // compared, never dereferenced: the texture may be gone
        uint64_t lastUse;
    };
    struct Mapping {
        float sx, sy, ox, oy;  // world → framebuffer pixels
    };
    enum Attrib : uint32_t { kPos = 0, kUV = 1, kColor = 2 };

    // Takes in the quads written into the room handed out, and closes it.
    void closeRoom();
    Vertex* roomBase_ = nullptr;  // where the quads not yet taken in begin
    bool ensureGl();
    uint32_t bind(const Texture* texture);  // GL name ready to draw, 0 to skip
    bool boundBefore(const Texture* texture) const;
    void setBatch(uint32_t name, BlendMode blend, int vertices);
    static GpuVertex gpuVertex(const Vertex& v);
    void applyTarget();
    void applyScissor();
    void evictStale();
    void deleteReleased();
    void dropUnusedEarly();
    static void setTextureParameters(bool smooth);
    void forgetLastBound() { lastBound_ = nullptr; }
    Rect toPixels(const Rect& world) const;
    static Mapping toClip(const Rect& world);  // world → clip space
    void useBlend(BlendMode blend);

    // The curled page's program and the grid it bends (RendererCurl.cpp).
    static constexpr int kCurlUniforms = 14;
    struct CurlGpu {
        uint32_t program = 0;
        bool failed = false;  // the program could not be built in this context
        int uToClipX = -1, uToClipY = -1, uCurl = -1, uShade = -1;
        float uniforms[kCurlUniforms] = {};  // as last set: the four above in turn
        bool uniformsKnown = false;
        uint32_t grid = 0;  // the flat points, their texture coordinates, white
        Size page;
        int columns = 0, rows = 0;
        // The triangle orders of the last frames, in turn.
        static constexpr int kOrders = 3;
        struct Order {
            uint32_t name = 0;
            size_t bytes = 0;
        } orders[kOrders];
        int nextOrder = 0;
    };
    CurlGpu curl_;
    bool curlReady(const CurlShape& shape);
    void sendOrder(std::span<const uint16_t> order);
    void deleteCurl();

    uint32_t generation_ = 0;
    uint32_t program_ = 0;
    // Each batch of a frame is sent in a buffer of its own, kept from frame to
    // frame: preferably one that held the same number of bytes before (most
    // batches are the size they were the frame before), so refilling it needs
    // no new memory; and no batch waits for the GPU to be done with another.
    struct StreamBuffer {
        uint32_t name = 0;
        size_t bytes = 0;        // what it holds
        uint64_t sentFrame = 0;  // the frame it was last filled in
    };
    enum Stream { kVertexStream, kIndexStream };
    std::vector<StreamBuffer> streams_[2];
    // Binds a buffer of the stream to `target` and fills it with `bytes`.
    void send(Stream stream, uint32_t target, const void* data, size_t bytes);
    void deleteStreams();
    uint32_t white_ = 0;
    int uMap_ = -1, uTex_ = -1;
    int maxTextureSize_ = 2048;

    bool wideIndices_ = false;
    size_t maxBatchVertices_ = 65536;

    GrowBuffer<GpuVertex> verts_;
    GrowBuffer<uint32_t> indices_;  // left empty while the batch holds only quads
    std::vector<uint16_t> narrow_;  // indices_ as 16-bit ones, without the extension
    // Quads always join their corners the same way: a batch of nothing else
    // draws with indices kept on the GPU instead of sending its own.
    bool onlyQuads_ = true;
    // The triangles of the last grid drawn, on the GPU.
    uint32_t gridIbo_ = 0;
    int gridColumns_ = 0, gridRows_ = 0;
    uint32_t quadIbo_ = 0;
    size_t quadIboQuads_ = 0;  // quads quadIbo_ holds indices for
    void spellOutQuads();
    // Sends the gathered vertices and draws them with the triangles bound.
    void drawGathered(size_t indexCount, bool wide);
    void bindQuadIndices(size_t quads);
    uint32_t batchTexture_ = 0;
    BlendMode batchBlend_;
    bool batchOpen_ = false;
    BlendMode glBlend_;
    bool glBlendKnown_ = false;

    struct TargetState {
        RenderTarget target;
        Mapping map;
        std::vector<Rect> clips;  // pixels, already intersected
    };
    std::vector<TargetState> targets_;

    std::unordered_map<uint32_t, Resident> resident_;
    // The texture bound last and its name: runs of quads from one atlas skip
    // the look-up. Forgotten whenever resident_ changes.
    const Texture* lastBound_ = nullptr;
    uint32_t lastName_ = 0;
    uint32_t lastVersion_ = 0;
    uint64_t frame_ = 0;
    unsigned evictAfter_ = 600;

    RenderStats stats_, last_;

    // Textures sent up between frames, until the end of the next one.
    struct Early {
        uint32_t name;
        const Texture* owner;  // compared, never dereferenced
    };
    std::vector<Early> early_;
    int earlyUploads_ = 0;
    bool keepUploads_ = false;
    LateDecodes* late_ = nullptr;
};

}  // namespace eng
