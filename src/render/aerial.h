// The perspective view from above and behind the map's last row, with sky, haze and the sun.
#pragma once

#include <string>

#include "model/map_store.h"
#include "model/numeric.h"
#include "model/status.h"
#include "model/tables.h"
#include "picture/picture.h"
#include "render/picture_size.h"
#include "render/viewer.h"

namespace orvane {

// The classic picture, of the classic map.
inline constexpr int AerialWidth = 1024;
inline constexpr int AerialHeight = 512;

// Every other picture: a width that fills whole 4-byte words of a picture file's row, up to
// 8192 x 4096. A map of scale k is drawn 1024 k x 512 k by default, at most 4096 x 2048 up to
// 4097 cells a side and at most 8192 x 4096 beyond.
inline constexpr int MinAerialWidth = 4;
inline constexpr int MaxAerialWidth = 8192;
inline constexpr int MinAerialHeight = 2;
inline constexpr int MaxAerialHeight = 4096;
inline constexpr int MaxDefaultAerialWidth = 4096;
inline constexpr int LargestClassicDefaultSide =
    4097;  // beyond it the default is up to MaxAerialWidth

constexpr bool IsAerialSize(TPictureSize picture) {
  return picture.Width % 4 == 0 && picture.Width >= MinAerialWidth &&
         picture.Width <= MaxAerialWidth && picture.Height >= MinAerialHeight &&
         picture.Height <= MaxAerialHeight;
}

// The default picture of a map of `side` cells: 1024 k x 512 k (512 x 256 for 257 cells, 1024 x 512
// for the classic 513), at most 4096 x 2048 up to 4097 cells and 8192 x 4096 for 8193 and 16385.
TPictureSize DefaultAerialSize(int side);

// The camera, the depth loop and the picture. Every number is the classic one: on a map of scale k
// (ScaleOf) every distance in cells is k times the one named here, and one cell spans CellWidth / k
// world units, so the world and the camera in it are the same at every size. A picture of W x H
// pixels scales the picture's numbers: the pixels per unit of dx / dz are FocalLength x
// PictureScale x W / AerialWidth (= W), and the rows and the sun follow as DefaultAerialSize shows.
// A map position (X, Y) in cells with height H is the world point (X x CellWidth / k,
// Y x CellWidth / k, H): heights keep the map's own units.
namespace aerial_camera {
inline constexpr int CellWidth = 512;     // world units across one cell of the classic map
inline constexpr int CameraCellX = 256;   // the camera stands above the middle of the map's width,
inline constexpr int CameraCellY = 530;   // 18 cells beyond the last row, looking toward row 0,
inline constexpr int CameraLift = 12000;  // this high above the ground at [CameraCellX, last row]
inline constexpr long double FocalLength = CellWidth * CellWidth * 0.25L;
inline constexpr long double PictureScale = 0.015625L;  // 1/64 for a picture AerialWidth wide
inline constexpr int CentreColumn = AerialWidth / 2;    // the column that looks along map X = 256
inline constexpr int HorizonRow =
    AerialHeight / 4;                             // the row of points at the camera's height: 128
inline constexpr long double FirstDepth = 2.0L;   // the depth rows D run far to near,
inline constexpr long double LastDepth = 510.0L;  // from 2.0 to 510.0
inline constexpr long double DepthStep = 0.25L;   // in steps of a quarter cell (of the map drawn)
inline constexpr int RunLength = 51;              // pixels painted downward from a visible sample
inline constexpr int HazeSteps = 512;             // the haze blend's steps; D of them is sky
inline constexpr int SunRow = 256;                // the sun's row at Elevation 0,
inline constexpr int SunRowsPerDegree = 8;        // and its rise per degree
inline constexpr int DiscRadius = 15;             // pixels closer to the sun than this are its disc
inline constexpr int GlowReach = 512;             // pixels this far from the sun keep their colour
}  // namespace aerial_camera

// The camera over a map, and the picture it projects onto.
struct TCamera {
  TReal48 OffsetX;
  TReal48 CameraY;
  TReal48 CameraHeight;
  TReal48 FocalLength;
  long double PictureScale = aerial_camera::PictureScale;  // W / 65536
  int CentreColumn = aerial_camera::CentreColumn;          // W / 2
  int HorizonRow = aerial_camera::HorizonRow;              // H / 4, rounded down
  int LastColumn = AerialWidth;                            // points project onto columns 0..W
  int LastRow = AerialHeight;                              // and rows 0..H
};

struct TProjected {
  int ScreenX = 0;
  int ScreenY = 0;
  bool Visible = false;
};

// The camera over the given map, for its default picture or for a W x H one (IsAerialSize).
TCamera MakeCamera(const TMap& map);
TCamera MakeCamera(const TMap& map, TPictureSize picture);

// ScreenX = TRUNC(dx / dz x FocalLength x PictureScale) + CentreColumn, ScreenY the same with dh and
// HorizonRow; visible within columns 0..W and rows 0..H.
TProjected ProjectPoint(const TCamera& camera, TReal48 x, TReal48 y, TReal48 z);

// The sun's glow and disc, from the snapshot's "Direction", "Elevation" and "Sunlight", over the
// aerial picture that the buffer holds: a buffer of (W + 1) x (H + 1) pixels for a W x H picture.
// Fast form of plain::DrawSun; proof: test_aerial_exact DrawSun.EqualsThePlainForm*.
void DrawSun(TRenderBuffer& buffer, const TTables& tables);

// Paints the map's default picture or a W x H one (throws std::invalid_argument for a size that
// is not IsAerialSize) into a buffer made (W + 1) x (H + 1), one column and one row more than the
// picture, as the classic 1025 x 513 is; reports each depth row; returns the picture's size.
// Fast form of plain::PaintAerialLand and plain::DrawSun; proof: test_aerial_exact PaintAerial*.EqualsThePlainPainting*.
TPictureSize PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer,
                         TStatus& status);
TPictureSize PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer,
                         TStatus& status, TPictureSize picture);

// Paints, saves to `path` and opens it with the viewer. Throws TFileError if the save fails.
void RenderAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status,
                  TViewer& viewer, const std::string& path);
void RenderAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status,
                  TViewer& viewer, const std::string& path, TPictureSize picture);

}  // namespace orvane
