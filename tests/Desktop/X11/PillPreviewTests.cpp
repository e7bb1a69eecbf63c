// The floating indicator under a private X server: pill-preview shows each row, the test grabs the screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "Platform/Desktop/X11/X11Connection.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/TemporaryDirectory.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tamsel {
namespace {

// Drives one pill-preview process on a private 1440x900 screen and judges each indicator row by
// its reported geometry and by its pixels. For each step the test sends a line of options to the
// program's input, waits for the "shown" line that answers it, and grabs just that rectangle from
// the root window. parseShown and grabRoot turn the answer into a QImage, and the colour helpers
// count what is in it. The program's log goes to a file, which is read at the end, after its input
// is closed and its exit status is known.
struct Shown {
    int x = 0, y = 0, width = 0, height = 0;
};

// "shown X Y W H", or nothing for any other line.
std::optional<Shown> parseShown(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    Shown shown;
    // Extraction stops at the first word that is no number, so "shown 620 852 200 36" fills all
    // four fields, while "shown 620 852" fails at the width and gives nothing. Words after the
    // fourth number are ignored.
    if (!(words >> word) || word != "shown" ||
        !(words >> shown.x >> shown.y >> shown.width >> shown.height)) {
        return std::nullopt;
    }
    return shown;
}

QImage grabRoot(Display* display, const Shown& area) {
    // Reading from the root window gives what is on the screen there, child windows included. The
    // rectangle has to lie inside the root, or the X server answers with an error instead of an
    // image.
    XImage* grabbed = XGetImage(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
                                unsigned(area.height), AllPlanes, ZPixmap);
    QImage image(area.width, area.height, QImage::Format_RGB32);
    if (grabbed == nullptr) {
        return {};
    }
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Keeps the low 24 bits, the red, green and blue of a depth 24 screen, and makes the
            // pixel opaque: 0xFF8800 becomes 0xFFFF8800.
            image.setPixel(x, y, 0xFF000000u | std::uint32_t(XGetPixel(grabbed, x, y) & 0xFFFFFF));
        }
    }
    // XGetImage hands its image to the caller, who must free it; the pixels returned are QImage's
    // own copy.
    XDestroyImage(grabbed);
    return image;
}

int countPixels(const QImage& image, auto&& matches) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (matches(image.pixelColor(x, y))) {
                ++count;
            }
        }
    }
    return count;
}

bool orangeish(QColor color) {
    // An orange such as (255, 149, 0) passes. White fails on green and blue, and an edge pixel
    // blended halfway to black, (127, 74, 0), fails on red, so just solid orange counts.
    return color.red() > 180 && color.green() > 90 && color.green() < 190 && color.blue() < 80;
}

bool whiteish(QColor color) {
    return color.red() > 225 && color.green() > 225 && color.blue() > 225;
}

// The longest run of white pixels along row `y`.
int longestWhiteRun(const QImage& image, int y) {
    int longest = 0;
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        // Any other pixel starts the count again: white, white, dark, white, white, white gives
        // runs of 1, 2, 0, 1, 2, 3 and a longest of 3. Unlike a plain count, this tells a solid
        // shape from scattered strokes of text.
        run = whiteish(image.pixelColor(x, y)) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(PillPreviewTest, EachRowIsACapsuleCentredTwelveAboveTheBottomAndAppearsOnce) {
    std::unique_ptr<testing::XvfbServer> server;
    // The expected centre of 720 and bottom edge of 888 below follow from this screen size.
    TAMSEL_START_XVFB(server, "-screen", "0", "1440x900x24");
    const auto connection = platform::X11Connection::open();
    ASSERT_NE(connection, nullptr);
    testing::TemporaryDirectory folder;
    const std::filesystem::path errors = folder.path() / "pill-preview.log";
    // The shell is there to send stderr to the log file, leaving the pipes for the conversation.
    // Its exec replaces it with the preview, so the status read at the end is the preview's own.
    testing::PipedProcess preview(
        {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$PILL_LOG\"", PILL_PREVIEW, "--dictation",
         R"({"listening":{"level":-14,"handsFree":false}})"},
        {"DISPLAY=" + server->display(), "PILL_LOG=" + errors.string(), "QT_QPA_PLATFORM=xcb",
         "HOME=" + folder.path().string(), "XDG_CONFIG_HOME=" + folder.path().string(),
         "XDG_DATA_HOME=" + folder.path().string(), "XDG_STATE_HOME=" + folder.path().string()});
    ASSERT_TRUE(preview.started());

    struct Step {
        const char* name;
        const char* options;
    };
    const Step steps[] = {
        {"listening", ""},
        {"transcribing", R"(--dictation '{"transcribing":{"stage":"speech"}}')"},
        {"pasted", R"(--dictation '{"pasted":{"chars":5}}')"},
        {"copied", R"(--dictation '{"copied":{"chars":5}}')"},
        {"failed", R"(--dictation '{"failed":{"_0":"No speech was heard"}}')"},
        {"cancelled", R"(--dictation '{"cancelled":{}}')"},
        {"notice", R"(--dictation '{"idle":{}}' --notice 'Vocabulary saved')"},
        {"warming", R"(--notice '' --speech '{"warming":{}}')"},
        {"downloading", R"(--speech '{"downloading":{"_0":0.42}}')"},
        {"offer", R"(--offer 'Weekly sync')"},
        {"meeting", R"(--meeting recording --mic-only attachable)"},
    };
    const char* grabs = std::getenv("TAMSEL_PILL_GRABS");
    for (const Step& step : steps) {
        // The listening row was already asked for on the command line, so the first step just
        // reads its answer.
        if (*step.options != '\0') {
            preview.writeLine(step.options);
        }
        std::optional<Shown> shown = parseShown(preview.line());
        ASSERT_TRUE(shown) << step.name;
        // An odd width cannot be centred exactly: x 620 and width 201 give 720.5, hence the
        // tolerance of 1.
        EXPECT_NEAR(shown->x + shown->width / 2.0, 720, 1) << step.name;
        EXPECT_EQ(shown->y + shown->height, 900 - 12) << step.name;
        EXPECT_GE(shown->height, 36) << step.name;
        QImage image = grabRoot(connection->display(), *shown);
        ASSERT_FALSE(image.isNull()) << step.name;
        if (grabs != nullptr) {
            image.save(QString::fromStdString(std::string(grabs) + "/" + step.name + ".png"));
        }
        // The capsule: dark inside, and its corners show the black root window.
        QColor middleLeft = image.pixelColor(4, image.height() / 2);
        // At half height the rounded end reaches the left edge, so a point 4 pixels in lies on the
        // fill. Lightness runs from 0 to 255.
        EXPECT_LT(middleLeft.lightness(), 90) << step.name;
        std::string name = step.name;
        if (name == "listening") {
            EXPECT_GT(countPixels(image, orangeish), 30) << "orange bars";
        }
        if (name == "copied") {
            EXPECT_GT(countPixels(image, whiteish), 40) << "the check mark and the text";
        }
        if (name == "offer") {
            // Above the title, inside the 24-high button.
            EXPECT_GT(longestWhiteRun(image, image.height() / 2 - 9), 30) << "the white Record capsule";
        }
    }
    // The end of its input is what tells the preview to finish; the log is read after that.
    preview.closeInput();
    EXPECT_EQ(preview.status(), 0);

    std::ifstream log(errors);
    std::string line;
    int appearances = 0;
    while (std::getline(log, line)) {
        if (line.starts_with("indicator shown row=")) {
            ++appearances;
            EXPECT_NE(line.find(" placement=pill "), std::string::npos) << line;
            EXPECT_NE(line.find(" fallback=none "), std::string::npos) << line;
        }
    }
    // Eleven rows but one appearance: a change of row must not log the indicator as shown again.
    EXPECT_EQ(appearances, 1);
}

} // namespace
} // namespace tamsel
