// The perspective view from above and behind the map's last row, with sky, haze and the sun.
#pragma once

#include <string>

#include "model/map_store.h"
#include "model/numeric.h"
#include "model/status.h"
#include "model/tables.h"
#include "render/viewer.h"

namespace orvane {

inline constexpr int AerialWidth = 1024;
inline constexpr int AerialHeight = 512;

// The camera and the depth loop. A map position (X, Y) in cells with height H is the world point
// (X x CellWidth, Y x CellWidth, H): heights keep the map's own units.
namespace aerial_camera {
inline constexpr int CellWidth = 512;        // world units across one cell
inline constexpr int CameraCellX = 256;      // the camera stands above the middle of the map's width,
inline constexpr int CameraCellY = 530;      // 18 cells beyond the last row, looking toward row 0,
inline constexpr int CameraLift = 12000;     // this high above the ground at [CameraCellX, last row]
inline constexpr long double FocalLength = CellWidth * CellWidth * 0.25L;
inline constexpr long double PictureScale = 0.015625L;  // 1/64, applied after the focal length
inline constexpr int CentreColumn = AerialWidth / 2;   // the column that looks along map X = 256
inline constexpr int HorizonRow = 128;                 // the row of points at the camera's height
inline constexpr long double FirstDepth = 2.0L;        // the depth rows D run far to near,
inline constexpr long double LastDepth = 510.0L;       // from 2.0 to 510.0
inline constexpr long double DepthStep = 0.25L;        // in steps of a quarter cell
inline constexpr int RunLength = 51;                   // pixels painted downward from a visible sample
inline constexpr int GlowReach = 512;                  // pixels this far from the sun keep their colour
}  // namespace aerial_camera

struct TCamera {
  TReal48 OffsetX;
  TReal48 CameraY;
  TReal48 CameraHeight;
  TReal48 FocalLength;
};

struct TProjected {
  int ScreenX = 0;
  int ScreenY = 0;
  bool Visible = false;
};

// The camera over the given map.
TCamera MakeCamera(const TMap& map);

TProjected ProjectPoint(const TCamera& camera, TReal48 x, TReal48 y, TReal48 z);

// The sun's glow and disc, from the snapshot's "Direction", "Elevation" and "Sunlight".
// Fast form of plain::DrawSun; proof: test_aerial_exact DrawSun.EqualsThePlainFormOverRandomBuffers.
void DrawSun(TRenderBuffer& buffer, const TTables& tables);

// Paints the whole buffer, reporting each depth row.
// Fast form of plain::PaintAerialLand and plain::DrawSun; proof: test_aerial_exact PaintAerial.EqualsThePlainPaintingOnTestMaps.
void PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status);

// Paints, saves to `path` and opens it with the viewer. Throws TFileError if the save fails.
void RenderAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                  const std::string& path = "tmpaer.bmp");

}  // namespace orvane
