// The activity's own duties in a real JVM, with the app's Java classes and the
// platform's stand-ins: the asset pack unpacked from the APK before the
// library starts (again only for a new version, whole after a kill mid-copy),
// and a saved picture handed to the gallery through MediaStore.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "JvmChild.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir = fs::temp_directory_path() /
                   ("storybook-activity-" + std::to_string(std::random_device{}()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether text is like pattern: '*' stands for any run of characters, '#' for
// one or more digits, the rest for itself.
bool like(const char* text, const char* pattern) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return like(text, pattern + 1) || (*text && like(text + 1, pattern));
    if (*pattern == '#') {
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
        while (std::isdigit(static_cast<unsigned char>(*text)))
            if (like(++text, pattern + 1)) return true;
        return false;
    }
    return *text == *pattern && like(text + 1, pattern + 1);
}

// Runs the activity's duty with system properties `props` ("name=value").
bridge::ChildRun activity(const std::vector<std::string>& props,
                          const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BRIDGE_JAVA, "-Xss4m"};
    for (const auto& p : props) argv.push_back("-D" + p);
    argv.insert(argv.end(), {"-cp", BRIDGE_HOST_CLASSES, "bridgehost.ActivityMain", bridge::appClasses()});
    argv.insert(argv.end(), args.begin(), args.end());
    return bridge::runChild(argv, {}, std::chrono::seconds(120));
}

TEST(ActivityBridgeTest, ThePackIsUnpackedBeforeTheLibraryStartsAndAgainOnlyForANewVersion) {
    Scratch s;
    const fs::path apk = s.dir / "apk", files = s.dir / "files", pack = files / "pack";
    write(apk / "pack/a.txt", "first");
    write(apk / "pack/fonts/f.ttf", std::string(200000, 'f'));
    write(apk / "pack/sub/deeper/c.bin", "deep");
    write(apk / "pack/z.txt", "last");
    write(apk / "evil.txt", "outside the pack");  // what "../evil.txt" would name
    fs::create_directories(files);
    auto start = [&](const std::string& updated, const std::vector<std::string>& more = {}) {
        std::vector<std::string> props = {
            "standin.assets=" + apk.string(), "standin.filesDir=" + files.string(),
            "standin.installed=com.ovaleaf.story.tinyfolio", "standin.versionCode=3",
            "standin.lastUpdateTime=" + updated, "standin.assets.inject=../evil.txt"};
        props.insert(props.end(), more.begin(), more.end());
        return activity(props, {"unpack"});
    };

    // Killed after two files: no stamp, so the copy is not taken as done.
    bridge::ChildRun killed = start("1000", {"standin.assets.haltAfter=2"});
    SCOPED_TRACE(killed.output);
    ASSERT_TRUE(WIFEXITED(killed.status));
    EXPECT_EQ(WEXITSTATUS(killed.status), 9);
    EXPECT_EQ(bridge::linesStarting(killed.output, "started ").size(), 0u);
    EXPECT_EQ(bridge::linesStarting(killed.output, "killed before ").size(), 1u);
    EXPECT_FALSE(fs::exists(pack / ".pack-version"));

    // The next start copies it all, then starts the library.
    bridge::ChildRun whole = start("1000");
    SCOPED_TRACE(whole.output);
    EXPECT_EQ(WEXITSTATUS(whole.status), 0);
    EXPECT_EQ(bridge::linesStarting(whole.output, "started "),
              std::vector<std::string>{"assetDir=pack stamp=true"});
    EXPECT_EQ(read(pack / ".pack-version"), "3-1000");
    EXPECT_EQ(read(pack / "a.txt"), "first");
    EXPECT_EQ(fs::file_size(pack / "fonts/f.ttf"), 200000u);
    EXPECT_EQ(read(pack / "sub/deeper/c.bin"), "deep");
    EXPECT_EQ(read(pack / "z.txt"), "last");
    EXPECT_FALSE(fs::exists(files / "evil.txt"));
    EXPECT_EQ(bridge::linesStarting(whole.output, "W/storybook: asset pack: the entry '../evil.txt'").size(), 1u);
    for (auto& e : fs::recursive_directory_iterator(files))
        EXPECT_NE(e.path().extension(), ".part") << e.path();

    // The same version again: nothing is copied (a file changed here stays changed).
    write(pack / "a.txt", "changed here");
    bridge::ChildRun again = start("1000");
    EXPECT_EQ(bridge::linesStarting(again.output, "started "),
              std::vector<std::string>{"assetDir=pack stamp=true"});
    EXPECT_EQ(read(pack / "a.txt"), "changed here");

    // A new version (the app updated) is copied anew; what it no longer has goes.
    fs::remove_all(apk / "pack/sub");
    write(apk / "pack/a.txt", "second");
    bridge::ChildRun updated = start("2000");
    SCOPED_TRACE(updated.output);
    EXPECT_EQ(bridge::linesStarting(updated.output, "started "),
              std::vector<std::string>{"assetDir=pack stamp=true"});
    EXPECT_EQ(read(pack / ".pack-version"), "3-2000");
    EXPECT_EQ(read(pack / "a.txt"), "second");
    EXPECT_FALSE(fs::exists(pack / "sub"));
    EXPECT_EQ(read(pack / "z.txt"), "last");

    // A pack folder that holds the app's files folder is never emptied.
    write(files / "settings.json", "{}");
    bridge::ChildRun wrong = start("3000", {"bridge.assetDir=" + s.dir.string()});
    EXPECT_EQ(bridge::linesStarting(wrong.output, "started ").size(), 1u);
    EXPECT_NE(wrong.output.find("holds the files folder; not unpacked"), std::string::npos);
    EXPECT_EQ(read(files / "settings.json"), "{}");
    EXPECT_EQ(read(pack / ".pack-version"), "3-2000");
}

TEST(ActivityBridgeTest, ASavedPictureIsHandedToTheGalleryThroughMediaStore) {
    Scratch s;
    const fs::path picture = s.dir / "files/myPicture.png", shared = s.dir / "shared";
    write(picture, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'p'));
    const std::string stamp = "Storybook-#-#*.png";
    const std::string times = "date_added=# date_modified=# datetaken=#";
    const std::string media = "content://media/external/images/media";
    const std::string permission = "android.permission.WRITE_EXTERNAL_STORAGE";
    const std::string saved = "sendMSG_UpdateMediaImages(\"*myPicture.png\")";
    struct Case {
        const char* name;
        std::vector<std::string> props;
        std::string path;
        std::vector<std::string> journal;  // patterns (like()), one a line
        std::string log;                   // a line the platform log must hold ("" = none)
    } cases[] = {
        {"Android 10 and later: pending, written, then shown",
         {"standin.sdk=30"},
         picture.string(),
         {saved,
          "insert(\"" + media + "\", \"_display_name=" + stamp + " " + times +
              " is_pending=1 mime_type=image/png relative_path=Pictures/Storybook\")",
          "update(\"" + media + "/1\", \"is_pending=0\", 5008)"},
         ""},
        {"before Android 10, with the permission: a shared file MediaStore is told of",
         {"standin.sdk=28", "standin.granted=" + permission},
         picture.string(),
         {saved, "insert(\"" + media + "\", \"_data=" + shared.string() + "/Pictures/Storybook/" +
                     stamp + " _display_name=" + stamp + " " + times + " mime_type=image/png\")"},
         ""},
        {"before Android 10, the permission asked for and given",
         {"standin.sdk=28", "standin.grant=1"},
         picture.string(),
         {saved, "requestPermissions(\"" + permission + "\")", "insert(\"" + media + "\", \"_data=*"},
         ""},
        {"before Android 10, the permission refused: the picture stays in the app",
         {"standin.sdk=28", "standin.grant=0"},
         picture.string(),
         {saved, "requestPermissions(\"" + permission + "\")"},
         "W/storybook: gallery: no storage permission; "},
        {"no picture at the path",
         {"standin.sdk=30"},
         (s.dir / "files/none.png").string(),
         {"sendMSG_UpdateMediaImages(\"*none.png\")"},
         "W/storybook: gallery: no picture at "},
        {"MediaStore refuses it",
         {"standin.sdk=30", "standin.resolver.refuse=insert"},
         picture.string(),
         {saved, "insert(*"},
         "E/storybook: gallery: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> props = c.props;
        props.push_back("standin.sharedStorage=" + shared.string());
        bridge::ChildRun run = activity(props, {"gallery", c.path});
        SCOPED_TRACE(run.output);
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
        std::vector<std::string> journal = bridge::linesStarting(run.output, "java ");
        ASSERT_EQ(journal.size(), c.journal.size());
        for (size_t i = 0; i < journal.size(); ++i)
            EXPECT_TRUE(like(journal[i].c_str(), c.journal[i].c_str())) << journal[i];
        if (!c.log.empty())
            EXPECT_NE(run.output.find(c.log), std::string::npos);
        else
            EXPECT_EQ(run.output.find("/storybook: gallery"), std::string::npos);
    }
    // The shared copies are the picture, byte for byte, each under its own
    // name (the two were made within a second or so).
    int copies = 0;
    for (auto& e : fs::recursive_directory_iterator(shared))
        if (e.is_regular_file()) {
            ++copies;
            EXPECT_EQ(read(e.path()), read(picture));
        }
    EXPECT_EQ(copies, 2);
}

}  // namespace
