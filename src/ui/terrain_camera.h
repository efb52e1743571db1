// The 3D view's camera and the little vector algebra it needs: plain C++, no Qt, no OpenGL.
//
// The world is the aerial picture's world measured in cells of the classic map: a map position
// (X, Y) in cells of a map of scale k with height H stands at x = X / k, z = Y / k and
// y = H x exaggeration / aerial_camera::CellWidth (512 height units are one classic cell, as in the
// aerial picture). The y axis points up, so looking along -z (toward row 0) +x is to the right, as
// the aerial picture shows it.
#pragma once

#include <array>
#include <functional>
#include <optional>

namespace orvane::ui {

struct TVec3 {
  double X = 0, Y = 0, Z = 0;
  friend TVec3 operator+(TVec3 a, TVec3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
  friend TVec3 operator-(TVec3 a, TVec3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
  friend TVec3 operator*(TVec3 a, double s) { return {a.X * s, a.Y * s, a.Z * s}; }
  friend bool operator==(const TVec3&, const TVec3&) = default;
};
double Dot(TVec3 a, TVec3 b);
TVec3 Cross(TVec3 a, TVec3 b);
double Length(TVec3 a);
TVec3 Normalised(TVec3 a);

// A 4 x 4 matrix, column by column (OpenGL's order): element (row r, column c) is M[c * 4 + r].
using TMat4 = std::array<float, 16>;
TMat4 Multiply(const TMat4& a, const TMat4& b);

// The height of the ground in world units at world (x, z), or nothing off the map.
using TGroundHeight = std::function<std::optional<double>(double x, double z)>;

struct TTerrainCamera {
  TVec3 Position;
  double Yaw = 0;    // radians; 0 looks along -z (toward the map's row 0), positive turns right
  double Pitch = 0;  // radians; negative looks down
  friend bool operator==(const TTerrainCamera&, const TTerrainCamera&) = default;

  TVec3 Forward() const;
  TVec3 Right() const;  // level, to the right of Forward
  TVec3 Up() const;     // Right x Forward... the screen's up
};

// The lowest the camera may come above the ground, and the pitch it keeps within.
inline constexpr double CameraClearance = 0.5;  // world units (half a classic cell)
inline constexpr double MaxPitch = 1.48;        // radians, a little short of straight up or down

// The aerial picture's camera over a map whose ground under the camera (the aerial camera's cell
// on the map's last row) is `groundHeight` map units high, with the heights exaggerated: above the
// middle of the map's width, 18 cells beyond its last row, CameraLift above that ground, looking
// toward row 0 and down so that the picture's middle row looks where the aerial picture's does.
TTerrainCamera StartCamera(double groundHeight, double exaggeration);

// The focal length in pixels of a view `width` pixels wide: the aerial picture's (its width), and
// the vertical field of view that gives a view of width x height.
double FocalPixels(int width);
double VerticalFieldOfView(int width, int height);

TMat4 ViewMatrix(const TTerrainCamera& camera);
TMat4 ProjectionMatrix(int width, int height, double nearPlane, double farPlane);

// The ray from the camera through pixel (px, py) of a view width x height (row 0 at the top), a
// unit vector.
TVec3 PixelRay(const TTerrainCamera& camera, int width, int height, double px, double py);

// Where a ray first meets the ground, as a distance along it, within `reach`; marched in steps of
// `step` and refined by halving.
std::optional<double> GroundHit(const TGroundHeight& ground, TVec3 origin, TVec3 direction,
                                double reach, double step);

// The moves. Each keeps the pitch within +-MaxPitch; none checks the ground (KeepAboveGround does).
// Turns the camera about `pivot` by yaw and pitch angles (radians).
void Orbit(TTerrainCamera& camera, TVec3 pivot, double yaw, double pitch);
// Slides the camera across the screen: a point `depth` away moves by (dx, dy) pixels with the
// cursor in a view `width` pixels wide.
void Pan(TTerrainCamera& camera, double dx, double dy, double depth, int width);
// Moves the camera along `direction` (a unit ray, e.g. through the cursor) by `fraction` of
// `distance` (the distance to what the ray meets): 0.2 comes a fifth of the way closer.
void ZoomToward(TTerrainCamera& camera, TVec3 direction, double distance, double fraction);
// Flies: along the level forward direction, to the right, and up, by world units.
void Fly(TTerrainCamera& camera, double forward, double right, double up);
// Raises the camera to CameraClearance above the ground below it, if it is lower; returns whether
// it moved.
bool KeepAboveGround(TTerrainCamera& camera, const TGroundHeight& ground);

}  // namespace orvane::ui
