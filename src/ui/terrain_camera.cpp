/*
 * Holds the arithmetic of a camera over the terrain, with lengths in cells and Y pointing up. Yaw
 * and Pitch give the axes Forward, Right and Up, and the view matrix and pixel rays are built on
 * them with one shared focal length, so drawing and picking agree. StartCamera takes its pose from
 * the aerial picture, and the functions at the end move the camera in place.
 */
#include "ui/terrain_camera.h"

#include <algorithm>
#include <cmath>

#include "render/aerial.h"

namespace orvane::ui {

double Dot(TVec3 a, TVec3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
TVec3 Cross(TVec3 a, TVec3 b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Length(TVec3 a) { return std::sqrt(Dot(a, a)); }
TVec3 Normalised(TVec3 a) {
  const double l = Length(a);
  return l > 0 ? a * (1.0 / l) : a;
}

// Matrices are stored column by column: row r of column c stands at c * 4 + r. The product applies
// b first, then a.
TMat4 Multiply(const TMat4& a, const TMat4& b) {
  TMat4 m{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += static_cast<double>(a[k * 4 + r]) * b[c * 4 + k];
      m[c * 4 + r] = static_cast<float>(s);
    }
  return m;
}

// At zero yaw and pitch this is (0, 0, -1); a positive yaw turns it toward +X and a positive pitch
// lifts it.
TVec3 TTerrainCamera::Forward() const {
  return {std::sin(Yaw) * std::cos(Pitch), std::sin(Pitch), -std::cos(Yaw) * std::cos(Pitch)};
}
TVec3 TTerrainCamera::Right() const { return {std::cos(Yaw), 0, std::sin(Yaw)}; }
TVec3 TTerrainCamera::Up() const { return Cross(Right(), Forward()); }

namespace {

using namespace aerial_camera;

// The aerial picture's focal length in pixels for its classic width: FocalLength x PictureScale.
constexpr double kAerialFocal = static_cast<double>(FocalLength * PictureScale);

}  // namespace

TTerrainCamera StartCamera(double groundHeight, double exaggeration) {
  TTerrainCamera camera;
  camera.Position = {static_cast<double>(CameraCellX),
                     (groundHeight * exaggeration + CameraLift) / CellWidth,
                     static_cast<double>(CameraCellY)};
  camera.Yaw = 0;
  // The aerial picture's horizon stands at HorizonRow, above its middle row: its middle row looks
  // down by the angle whose tangent is (middle - horizon) / focal.
  camera.Pitch = -std::atan((AerialHeight / 2.0 - HorizonRow) / kAerialFocal);
  return camera;
}

// Grows with the width, so the horizontal field of view is the same in every window.
double FocalPixels(int width) { return width * kAerialFocal / AerialWidth; }

double VerticalFieldOfView(int width, int height) {
  return 2 * std::atan(height / 2.0 / FocalPixels(width));
}

// The rows are Right, Up and minus Forward, since the view looks along -Z; the last column brings
// the camera's position to the origin.
TMat4 ViewMatrix(const TTerrainCamera& camera) {
  const TVec3 f = camera.Forward(), r = camera.Right(), u = camera.Up(), p = camera.Position;
  TMat4 m{};
  m[0] = static_cast<float>(r.X), m[4] = static_cast<float>(r.Y), m[8] = static_cast<float>(r.Z);
  m[1] = static_cast<float>(u.X), m[5] = static_cast<float>(u.Y), m[9] = static_cast<float>(u.Z);
  m[2] = static_cast<float>(-f.X), m[6] = static_cast<float>(-f.Y),
  m[10] = static_cast<float>(-f.Z);
  m[12] = static_cast<float>(-Dot(r, p));
  m[13] = static_cast<float>(-Dot(u, p));
  m[14] = static_cast<float>(Dot(f, p));
  m[15] = 1;
  return m;
}

// Depth runs from -1 to 1 as in OpenGL: with planes at 1 and 3, m[10] is -2 and m[14] is -3, so
// after the division by w a point 1 ahead gets -1 and one 3 ahead gets 1.
TMat4 ProjectionMatrix(int width, int height, double nearPlane, double farPlane) {
  const double f = 1.0 / std::tan(VerticalFieldOfView(width, height) / 2);
  const double aspect = static_cast<double>(width) / std::max(1, height);
  TMat4 m{};
  m[0] = static_cast<float>(f / aspect);
  m[5] = static_cast<float>(f);
  m[10] = static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane));
  m[11] = -1;
  m[14] = static_cast<float>(2 * farPlane * nearPlane / (nearPlane - farPlane));
  return m;
}

TVec3 PixelRay(const TTerrainCamera& camera, int width, int height, double px, double py) {
  const double focal = FocalPixels(width);
  const double sx = (px - width / 2.0) / focal, sy = (height / 2.0 - py) / focal;
  return Normalised(camera.Forward() + camera.Right() * sx + camera.Up() * sy);
}

// Marches until a point is at or under the ground, so a ridge thinner than a step can be passed
// over. Points where ground gives no height count as above it. step must be positive, or the march
// never advances.
std::optional<double> GroundHit(const TGroundHeight& ground, TVec3 origin, TVec3 direction,
                                double reach, double step) {
  auto below = [&](double t) {
    const TVec3 p = origin + direction * t;
    const std::optional<double> h = ground(p.X, p.Z);
    return h && p.Y <= *h;
  };
  double last = 0;
  for (double t = step; t <= reach; t += step) {
    if (below(t)) {
      double lo = last, hi = t;
      // Twenty halvings narrow the step to about a millionth; hi stays at or under the ground
      // throughout.
      for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        (below(mid) ? hi : lo) = mid;
      }
      return hi;
    }
    last = t;
  }
  return std::nullopt;
}

namespace {

TVec3 Rotate(TVec3 v, TVec3 axis, double angle) {  // Rodrigues, axis a unit vector
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

}  // namespace

void Orbit(TTerrainCamera& camera, TVec3 pivot, double yaw, double pitch) {
  const double newPitch = std::clamp(camera.Pitch + pitch, -MaxPitch, MaxPitch);
  // The position turns only by what the limit left of the pitch, or the camera would swing on
  // round the pivot while its view stood still.
  pitch = newPitch - camera.Pitch;
  TVec3 offset = camera.Position - pivot;
  offset = Rotate(offset, camera.Right(), pitch);
  offset = Rotate(offset, TVec3{0, -1, 0},
                  yaw);  // a positive yaw turns right: clockwise seen from above
  camera.Position = pivot + offset;
  camera.Pitch = newPitch;
  camera.Yaw += yaw;
}

void Pan(TTerrainCamera& camera, double dx, double dy, double depth, int width) {
  const double scale = depth / FocalPixels(width);
  // Moves against the drag, so what lies at depth follows the pointer: with depth 100 and a focal
  // length of 500, a drag of 10 pixels right moves the camera 2 left.
  camera.Position = camera.Position + camera.Right() * (-dx * scale) + camera.Up() * (dy * scale);
}

void ZoomToward(TTerrainCamera& camera, TVec3 direction, double distance, double fraction) {
  camera.Position = camera.Position + direction * (distance * fraction);
}

void Fly(TTerrainCamera& camera, double forward, double right, double up) {
  // Pitch is left out, so flying forward while looking down keeps the height.
  const TVec3 level{std::sin(camera.Yaw), 0, -std::cos(camera.Yaw)};
  camera.Position = camera.Position + level * forward + camera.Right() * right + TVec3{0, up, 0};
}

bool KeepAboveGround(TTerrainCamera& camera, const TGroundHeight& ground) {
  const std::optional<double> h = ground(camera.Position.X, camera.Position.Z);
  // Where there is no ground height the camera stays as it is; true is returned only when it was
  // raised.
  if (!h || camera.Position.Y >= *h + CameraClearance) return false;
  camera.Position.Y = *h + CameraClearance;
  return true;
}

}  // namespace orvane::ui
