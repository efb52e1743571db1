#version 330 core
// The sun's glow: a fan of GlowSides triangles about the sun's direction, wide enough to hold the
// glow's cone, at the far plane; each pixel's ray into the world for the sky. Beyond the glow the sky
// has its plain colour, which the view is cleared to.
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform vec3 uSun;
uniform float uGlowTan;  // the tangent of the glow's angular radius
out vec3 vRay;
const int GlowSides = 16;
void main() {
  vec3 side = normalize(abs(uSun.y) < 0.9 ? cross(uSun, vec3(0.0, 1.0, 0.0)) : cross(uSun, vec3(1.0, 0.0, 0.0)));
  vec3 up = cross(side, uSun);
  vec3 ray = uSun;
  if (gl_VertexID > 0) {
    // A polygon of GlowSides sides around the circle the cone cuts at a unit's distance, and a little
    // more.
    float a = float(gl_VertexID - 1) * (6.2831853 / float(GlowSides));
    float reach = 1.02 * uGlowTan / cos(3.14159265 / float(GlowSides));
    ray += reach * (cos(a) * side + sin(a) * up);
  }
  vRay = ray;
  gl_Position = (uViewProjection * vec4(uEye + ray, 1.0)).xyww;
}
