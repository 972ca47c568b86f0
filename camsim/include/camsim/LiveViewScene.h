#pragma once
// The picture the simulated camera's live view shows: a scene of tonal steps from black to white (top), colour
// patches (middle) and fine detail (bottom), inside a white frame line, placed in the live-view frame between black
// belts, with a pure white and a pure black square at its bottom right. Exposure bias brightens or darkens the
// scene, the white balance tints it, the through-image zoom magnifies it around the focus area and the distance of
// the focus position from the subject's blurs it; the two squares stay as they are. Every frame carries its number
// twice: in a JPEG comment "frame N" and as a mark of 16 cells (most significant bit first, white for 1) in the
// picture's top left corner.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camsim/ImageFactory.h"

namespace camsim {

struct LiveViewFrameGeometry {
    unsigned width = 640, height = 480;                 // the frame
    unsigned left = 0, right = 0, top = 0, bottom = 0;  // the black belts around the picture
};

// Focus-area units across the picture: a focus area at x moves the zoomed view's centre by x / columns of the
// picture's width (y likewise by rows, downwards).
constexpr int kSceneFocusColumns = 25, kSceneFocusRows = 13;
constexpr std::int64_t kSubjectFocusPosition = 500;  // the focus position at which the scene is sharp
constexpr unsigned kSceneSteps = 11, kScenePatches = 6;
constexpr unsigned kFrameLine = 3;  // the white frame line's width in pixels

struct LiveViewScene {
    LiveViewFrameGeometry geometry;
    int exposureBias = 0;            // in hundredths of a stop
    std::uint32_t whiteBalance = 2;  // the white-balance code
    std::uint32_t zoom = 1;          // the through-image zoom step (1: none)
    std::int64_t focusX = 0, focusY = 0;
    std::int64_t focusPosition = kSubjectFocusPosition;
    std::uint32_t number = 0;
    std::uint64_t padTo = 0;  // the frame is padded after its end to this many bytes (0: natural size)
};

// Whether two scenes show the same picture (the number and the padding aside).
bool samePicture(const LiveViewScene& a, const LiveViewScene& b);

// Where the frame's pure white and pure black squares lie (frame pixels; side 0: the picture is too small for
// them). Each square is whole 8 x 8 blocks of the frame and keeps its level through the JPEG coding.
struct SolidPatches {
    unsigned side = 0;
    unsigned whiteX = 0, blackX = 0, y = 0;
};
SolidPatches liveViewSolidPatches(const LiveViewFrameGeometry& geometry);

// The frame's pixels, and the frame as a JPEG.
RgbImage drawLiveViewScene(const LiveViewScene& scene);
std::vector<std::uint8_t> renderLiveViewFrame(const LiveViewScene& scene);

// Frame after frame of a stream: while the scene stays the same but for the number, a frame costs the coding of
// the corner mark's rows only (the JPEG has a restart marker after every row of blocks). Not thread-safe.
class LiveViewFrameMaker {
public:
    std::vector<std::uint8_t> make(const LiveViewScene& scene);

private:
    std::optional<LiveViewScene> m_drawn;
    RgbImage m_picture;
    std::unique_ptr<JpegRowEncoder> m_encoder;
    std::vector<std::vector<std::uint8_t>> m_rows;
};
// The comment text of frame n.
std::string liveViewFrameComment(std::uint32_t number);

}  // namespace camsim
