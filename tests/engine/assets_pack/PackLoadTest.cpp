// Every file of the generated pack loads through the engine: pictures decode at
// the size the index gives, atlases bring all their frames, particle files make
// working emitters, and sounds decode to about their listed length; spoken clips
// hold speech and end inside their slots.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/assets/Files.h"
#include "engine/assets/Image.h"
#include "engine/assets/Plist.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/effects/ParticleConfig.h"
#include "engine/scene/Label.h"
#include "tests/engine/assets_pack/PackIndex.h"
#include "tests/engine/assets_pack/SpeechSpectrum.h"

namespace fs = std::filesystem;

namespace {

// Points the engine's shared file lookup at the pack and collects its log lines. The caches, the
// search path and the miss counter are shared by the whole program, so they are cleared before
// each test and again after it.
class PackLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests loop over the index, and a loop over nothing would pass. An empty index
        // therefore stops the test before its body runs.
        ASSERT_FALSE(packIndex().empty()) << "no readable index.json in " << packDir();
        // The pack is the only search path, so a name cannot be satisfied by a file from some
        // other folder.
        eng::Files::shared().setSearchPaths({packDir()});
        reset();
        eng::logging::setEcho(false);
        // The listener keeps `this`, so it has to be removed before the fixture is destroyed.
        // Lines go to logs_ while the echo is off and reach the output through logTail() when a
        // check fails.
        logId_ = eng::logging::addListener([this](const std::string& l) { logs_.push_back(l); });
    }
    void TearDown() override {
        reset();
        eng::logging::removeListener(logId_);
        eng::logging::setEcho(true);
        eng::Files::shared().setSearchPaths({});
    }
    // Emptying the caches makes each test load from the files and not reuse what an earlier one
    // left. Zeroing the misses lets a test demand a count of exactly 0 at its end.
    static void reset() {
        eng::SpriteFrameCache::shared().clear();
        eng::TextureCache::shared().clear();
        eng::Files::shared().resetMisses();
    }
    // The last five lines at most: with 7 lines it starts at index 2. The size is tested first
    // because `size() - 5` is unsigned and would wrap to a huge number for a shorter log.
    std::string logTail() const {
        std::string s;
        for (size_t i = logs_.size() > 5 ? logs_.size() - 5 : 0; i < logs_.size(); ++i)
            s += logs_[i] + "\n";
        return s;
    }
    std::vector<std::string> logs_;
    int logId_ = 0;
};

// Checks both directions: what is listed exists on disk, and what is on disk is listed.
TEST_F(PackLoad, IndexAndFolderHoldTheSameFiles) {
    std::set<std::string> listed;
    for (const PackEntry& e : packIndex()) {
        // Only entry names must be new. Sheets and licences go in without that check, so several
        // entries can share one.
        EXPECT_TRUE(listed.insert(e.name).second) << e.name << " listed twice";
        if (!e.sheet.empty()) listed.insert(e.sheet);
        if (!e.licence.empty()) listed.insert(e.licence);
    }
    for (const std::string& name : listed)
        EXPECT_TRUE(fs::is_regular_file(packDir() + "/" + name))
            << name << " is listed but missing";
    // The pack's folder is also CMake's build folder of assets/: its files are not the pack's.
    const std::set<std::string> cmakeFiles = {"CTestTestfile.cmake", "cmake_install.cmake"};
    for (auto it = fs::recursive_directory_iterator(packDir());
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && it->path().filename() == "CMakeFiles") {
            // Keeps the iterator from descending into the folder; `continue` alone would skip the
            // folder's own entry but still visit its contents.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        // Index names are relative to the pack, subfolder included, as in "fonts/DejaVuSans.ttf",
        // so paths are brought to that form before the lookup.
        std::string rel = fs::relative(it->path(), packDir()).string();
        // The dot test looks at the first character of the relative path, so it passes over hidden
        // files and folders at the top level only. The CMake names likewise match only at the top.
        if (rel == "index.json" || rel[0] == '.' || cmakeFiles.count(rel)) continue;
        EXPECT_TRUE(listed.count(rel)) << rel << " is in the pack but not in its index";
    }
    // The other tests loop over packOf(kind). Without this check a kind that vanished from the
    // index would make its test pass with nothing tested.
    for (const char* kind : {"picture", "atlas", "particle", "sound", "font"})
        EXPECT_FALSE(packOf(kind).empty()) << "no " << kind << " in the pack";
}

// Takes each picture through the bare decoder and then through Texture, and both must agree with
// the index on the size.
TEST_F(PackLoad, EveryPictureDecodesAtItsListedSize) {
    for (const PackEntry* e : packOf("picture")) {
        SCOPED_TRACE(e->name);
        std::string path = eng::Files::shared().fullPath(e->name);
        ASSERT_FALSE(path.empty());
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(eng::image::decodeFile(path, &w, &h, &rgba)) << logTail();
        EXPECT_EQ(eng::Size(float(w), float(h)), e->size);
        // The file's content matches its name: JPEG only where the name says .jpg.
        auto bytes = eng::Files::shared().read(e->name);
        ASSERT_TRUE(bytes);
        auto fmt = eng::image::sniff(bytes->data(), bytes->size());
        // Any listed format other than "jpeg" is expected to be PNG, judged by the file's bytes
        // and not by its extension.
        EXPECT_EQ(fmt, e->format == "jpeg" ? eng::image::Format::Jpeg : eng::image::Format::Png);
        auto tex = eng::Texture::fromFile(e->name);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->size(), e->size);
    }
    // The lookups above count their failures, so a name that did not resolve somewhere along the
    // way shows up here.
    EXPECT_EQ(eng::Files::shared().missCount(), 0);
}

// Touching edges are allowed, so frames may be packed side by side without a margin.
bool overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

TEST_F(PackLoad, EveryAtlasBringsAllItsFramesUnoverlapped) {
    auto& cache = eng::SpriteFrameCache::shared();
    for (const PackEntry* e : packOf("atlas")) {
        SCOPED_TRACE(e->name);
        ASSERT_TRUE(cache.addAtlas(e->name)) << logTail();
        // Sheets stay within what every phone's GPU takes.
        EXPECT_LE(e->sheetSize.width, 2048);
        EXPECT_LE(e->sheetSize.height, 2048);
        // Rectangles of this atlas met so far. Each new frame is compared with the earlier ones,
        // so every pair is checked once: 4 frames give 6 comparisons.
        std::vector<eng::Rect> placed;
        for (auto& [name, size] : e->frames) {
            SCOPED_TRACE(name);
            auto frame = cache.frame(name);
            ASSERT_TRUE(frame);
            // Both the original size and the area on the sheet must equal the listed size, so a
            // frame stored with its borders trimmed would fail.
            EXPECT_EQ(frame->originalSize(), size);
            EXPECT_EQ(frame->rect().size, size);
            ASSERT_TRUE(frame->texture());
            // The layout checks below rely on the listed sheet size, so the texture actually
            // loaded must have it too.
            EXPECT_EQ(frame->texture()->size(), e->sheetSize);
            const eng::Rect& r = frame->rect();
            EXPECT_LE(r.origin.x + r.size.width, e->sheetSize.width);
            EXPECT_LE(r.origin.y + r.size.height, e->sheetSize.height);
            for (const eng::Rect& other : placed) EXPECT_FALSE(overlap(r, other));
            placed.push_back(r);
        }
        // A sheet that decoded to nothing would show holes.
        EXPECT_FALSE(cache.frame(e->frames.front().first)->texture()->pixels().empty());
        // Atlases sharing a frame name (the level buttons) must not take each
        // other's frames away: unload before the next one.
        cache.removeAtlas(e->name);
        // Comes after removeAtlas and after the inner loop's frame handles have gone out of scope,
        // so that neither still holds the sheet's texture.
        eng::TextureCache::shared().purgeUnused();
    }
    EXPECT_EQ(eng::Files::shared().missCount(), 0);
}

TEST_F(PackLoad, EveryParticleFileMakesASelfEndingEmitter) {
    const char* keys[] = {"maxParticles",
                          "duration",
                          "emissionRate",
                          "particleLifespan",
                          "particleLifespanVariance",
                          "startParticleSize",
                          "startParticleSizeVariance",
                          "finishParticleSize",
                          "finishParticleSizeVariance",
                          "startColorRed",
                          "startColorGreen",
                          "startColorBlue",
                          "startColorAlpha",
                          "startColorVarianceRed",
                          "startColorVarianceAlpha",
                          "finishColorRed",
                          "finishColorAlpha",
                          "finishColorVarianceRed",
                          "angle",
                          "angleVariance",
                          "speed",
                          "speedVariance",
                          "gravityx",
                          "gravityy",
                          "radialAcceleration",
                          "radialAccelVariance",
                          "tangentialAcceleration",
                          "tangentialAccelVariance",
                          "sourcePositionVariancex",
                          "sourcePositionVariancey",
                          "blendFuncSource",
                          "blendFuncDestination",
                          "emitterType",
                          "maxRadius",
                          "maxRadiusVariance",
                          "minRadius",
                          "rotatePerSecond",
                          "rotatePerSecondVariance",
                          "textureFileName"};
    for (const PackEntry* e : packOf("particle")) {
        SCOPED_TRACE(e->name);
        auto root = eng::plist::load(e->name);
        ASSERT_TRUE(root) << logTail();
        // Looks at the raw dictionary before it is turned into a config, so a missing key is
        // reported by name. The check is not fatal, so one run lists all the keys a file lacks.
        for (const char* k : keys) EXPECT_TRUE(root->has(k)) << "no " << k;
        std::string error;
        auto config = eng::ParticleConfig::fromPlist(*root, &error);
        ASSERT_TRUE(config) << error;
        EXPECT_GT(config->maxParticles, 0);
        EXPECT_GT(config->life, 0);
        // Every particle of the app removes itself when finished: a burst, not a fountain.
        EXPECT_GT(config->duration, 0);
        // The texture named inside the particle file must be the one the index lists. It is then
        // loaded by the name from the file, the one an emitter would use.
        EXPECT_EQ(config->textureFile, e->texture);
        auto tex = eng::Texture::fromFile(config->textureFile);
        ASSERT_TRUE(tex);
        EXPECT_FALSE(tex->pixels().empty());
    }
    EXPECT_EQ(eng::Files::shared().missCount(), 0);
}

// Opens the mixer on SDL's dummy driver: sounds decode without a speaker.
class PackSound : public PackLoad {
  protected:
    void SetUp() override {
        PackLoad::SetUp();
        // SDL chooses its audio driver during SDL_Init, so the variable must be set before that
        // call. The last argument replaces a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
        // The device may open with other settings than those asked for, and Mix_LoadWAV converts
        // to the real ones. Lengths are therefore worked out from what is queried here.
        ASSERT_TRUE(Mix_QuerySpec(&freq_, &format_, &channels_));
    }
    // Closes in the reverse order of SetUp: the device, the mixer's decoders, SDL, then the
    // engine's shared state.
    void TearDown() override {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
        PackLoad::TearDown();
    }
    // Decoded bytes divided by bytes per second. At 22050 Hz, mono, 16 bits, a second takes 22050
    // * 1 * 2 = 44100 bytes, so a chunk of 22050 bytes lasts 0.5 s.
    double seconds(const Mix_Chunk* c) const {
        return double(c->alen) / (double(freq_) * channels_ * (SDL_AUDIO_BITSIZE(format_) / 8));
    }
    int freq_ = 0, channels_ = 0;
    Uint16 format_ = 0;
};

TEST_F(PackSound, EverySoundDecodesToAboutItsListedLength) {
    for (const PackEntry* e : packOf("sound")) {
        SCOPED_TRACE(e->name);
        std::string path = eng::Files::shared().fullPath(e->name);
        ASSERT_FALSE(path.empty());
        // Encoders pad a little at both ends; narration must still fit its page's timers.
        const double slack = 0.12 + e->duration * 0.03;
        if (e->soundKind == "music") {
            Mix_Music* m = Mix_LoadMUS(path.c_str());
            ASSERT_TRUE(m) << Mix_GetError();
            double d = Mix_MusicDuration(m);
            // The mixer returns a negative duration when it cannot tell the length. Such a file is
            // only required to open.
            if (d > 0) {
                // The slack grows with the length: a 10 s piece may differ by 0.12 + 0.3 = 0.42 s.
                EXPECT_NEAR(d, e->duration, slack);
            }
            Mix_FreeMusic(m);
        } else {
            Mix_Chunk* c = Mix_LoadWAV(path.c_str());
            ASSERT_TRUE(c) << Mix_GetError();
            EXPECT_NEAR(seconds(c), e->duration, slack);
            // Not silence: some sample is clearly above the noise floor.
            const Sint16* s = reinterpret_cast<const Sint16*>(c->abuf);
            int peak = 0;
            // alen counts bytes, so half of it is the number of 16-bit samples. Widening to int
            // before abs matters for -32768, whose positive value does not fit in 16 bits.
            for (Uint32 i = 0; i < c->alen / 2; ++i) peak = std::max(peak, std::abs(int(s[i])));
            EXPECT_GT(peak, 2000);
            Mix_FreeChunk(c);
        }
    }
}

TEST_F(PackSound, SpokenClipsHoldSpeechAndEndInsideTheirSlots) {
    int spoken = 0;
    for (const PackEntry* e : packOf("sound")) {
        // Music and other effects carry no text and no slot to check, so only the two spoken kinds
        // go on.
        if (e->soundKind != "voice" && e->soundKind != "narration") continue;
        SCOPED_TRACE(e->name + " (" + e->text + ")");
        ++spoken;
        EXPECT_FALSE(e->text.empty());
        ASSERT_GT(e->slot, 0);
        if (e->soundKind == "voice") {
            EXPECT_LE(e->slot, 2.0);
        }
        Mix_Chunk* c = Mix_LoadWAV(eng::Files::shared().fullPath(e->name).c_str());
        ASSERT_TRUE(c) << Mix_GetError();
        // measureSpeech reads the buffer as one run of samples. Interleaved stereo would be taken
        // for a signal of half the speed.
        ASSERT_EQ(channels_, 1);
        // No slack here, unlike the listed length: whatever an encoder adds must still fit in the
        // slot.
        EXPECT_LE(seconds(c), e->slot);
        SpeechMeasure m = measureSpeech(reinterpret_cast<const int16_t*>(c->abuf), c->alen / 2, freq_);
        // Frames start 256 samples apart and are 512 long, so 11 in a row span 3072 samples, about
        // 0.14 s at 22050 Hz. Near-silent frames are not counted.
        EXPECT_GT(m.voicedFrames, 10);
        EXPECT_GT(m.flux, 0.025) << "a steady spectrum: a tone, not speech";
        EXPECT_GT(m.highShare, 0.01) << "no formants above 1.5 kHz: a hum, not speech";
        Mix_FreeChunk(c);
    }
    // Guards against a change of the kind names in the index, which would make the loop skip every
    // clip and pass.
    EXPECT_GT(spoken, 100);
}

// The measure itself: a steady tone and a hum of a few gliding harmonics are no speech.
TEST(SpeechSpectrum, TonesAndHumsAreNotSpeech) {
    const int rate = 22050;
    std::vector<int16_t> tone(rate), hum(rate);
    // One second of each signal. The tone stays at 220 Hz and only its loudness wavers, which
    // leaves each band's share of the energy nearly unchanged. The hum's phase is f * t with f
    // itself rising, so its real pitch goes from 200 to 400 Hz, and its third harmonic ends at
    // 1200 Hz, still below the 1.5 kHz limit. The peaks, 15600 and 17550, stay within 16 bits.
    for (int i = 0; i < rate; ++i) {
        double t = double(i) / rate, f = 200 + 100 * t;
        tone[i] = int16_t(12000 * std::sin(2 * M_PI * 220 * t) * (1 + 0.3 * std::sin(2 * M_PI * 3 * t)));
        double h = std::sin(2 * M_PI * f * t) + 0.6 * std::sin(4 * M_PI * f * t) + 0.35 * std::sin(6 * M_PI * f * t);
        hum[i] = int16_t(9000 * h);
    }
    SpeechMeasure a = measureSpeech(tone.data(), tone.size(), rate);
    SpeechMeasure b = measureSpeech(hum.data(), hum.size(), rate);
    EXPECT_LT(a.flux, 0.025);
    EXPECT_LT(a.highShare, 0.01);
    // The hum's flux is not tested: its pitch crosses a band edge near 299 Hz, so energy does move
    // between bands. The missing high share is what tells it from speech.
    EXPECT_LT(b.highShare, 0.01);
}

// The labels' fonts come from the pack alone, as on the phone (no installed
// fonts looked up in this program): the default face for every name the pack
// lacks, Chinese characters from the CJK face; each font has its licence.
TEST_F(PackLoad, LabelsDrawWithThePackFontsAlone) {
    for (const PackEntry* e : packOf("font")) {
        SCOPED_TRACE(e->name);
        EXPECT_FALSE(eng::Files::shared().fullPath(e->licence).empty());
    }
    const std::string dejavu = packDir() + "/fonts/DejaVuSans.ttf";
    // A name the pack does not have, an empty name and the face's own name must all end at the
    // same file.
    for (const char* name : {"", "ArialRoundedMTBold", "DejaVu Sans"})
        EXPECT_EQ(eng::Label::resolveFont(name), dejavu) << name;
    eng::Ref<eng::Label> chinese = eng::Label::create("故事", "ArialRoundedMTBold", 30);
    ASSERT_TRUE(chinese && chinese->texture());
    int inked = 0;
    // Pixels are four bytes with alpha last, so the walk starts at 3 and steps by 4. Only pixels
    // more than half opaque count as ink, which leaves out faint edges.
    for (size_t i = 3; i < chinese->texture()->pixels().size(); i += 4)
        inked += chinese->texture()->pixels()[i] > 128;
    EXPECT_GT(inked, 100) << "no Chinese glyphs without installed fonts";
}

}  // namespace
