#version 330 core
// One vertex of a ground patch (CDLOD): the patch's grid point, placed by the patch's first cell and
// level, its height from the height texture, morphed toward the next level with distance. The
// colour, the normal and the sunlight come from the textures' level that matches the patch's spacing
// (a cell at level 0, a box of 2^l cells at level l), and the vertex is lit and hazed here: the
// pixels only blend between vertices, which a software renderer can afford.
layout(location = 0) in vec2 aGrid;   // 0..PatchQuads along X and Y
layout(location = 1) in vec3 aPatch;  // the patch's first cell X, Y and its level

uniform sampler2D uHeights;  // R16; texel (s, t) is the cell (X = t, Y = s)
uniform sampler2D uColours;  // unlit colour, water share in alpha; mipmapped
uniform sampler2D uSurface;  // slope along X, along Y (atan-coded), sunlight; mipmapped
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform float uCellsPerUnit;
uniform float uHeightScale;  // world units per height unit (exaggeration / 512)
uniform int uHigh;           // the map's last cell
uniform float uMorphStart[16];
uniform float uMorphEnd[16];
uniform vec3 uSun;           // toward the sun
uniform vec3 uSunColour;
uniform vec3 uSky;
uniform float uHazeStart;    // world units from the camera where haze begins
uniform float uHazeSpan;     // and over which it reaches the sky

out vec3 vColour;

const float kHalfPi = 1.5707963;

float H(ivec2 c) {
  c = clamp(c, ivec2(0), ivec2(uHigh));
  return texelFetch(uHeights, ivec2(c.y, c.x), 0).r * 65535.0;
}

void main() {
  int level = int(aPatch.z);
  int s = 1 << level;
  ivec2 g = ivec2(aGrid);
  ivec2 cell = ivec2(aPatch.xy) + g * s;
  float h = H(cell);
  vec3 world = vec3(float(cell.x) / uCellsPerUnit, h * uHeightScale, float(cell.y) / uCellsPerUnit);
  float m = clamp((distance(world, uEye) - uMorphStart[level]) / (uMorphEnd[level] - uMorphStart[level]), 0.0, 1.0);
  // An odd vertex sinks onto the coarser mesh: the middle of the edge or diagonal it splits.
  ivec2 along = (g & 1) * s;
  float coarse = 0.5 * (H(cell - along) + H(cell + along));
  world.y = mix(h, coarse, m) * uHeightScale;
  gl_Position = uViewProjection * vec4(world, 1.0);

  ivec2 texel = min(ivec2(cell.y, cell.x) >> level, ivec2(max((uHigh + 1) >> level, 1) - 1));
  vec4 colour = texelFetch(uColours, texel, level);
  vec3 surface = texelFetch(uSurface, texel, level).rgb;
  // Slopes in height units per world unit, then in world units with the exaggeration.
  vec2 slope = tan(clamp(surface.rg * 2.0 - 1.0, -0.995, 0.995) * kHalfPi) * 256.0 * uHeightScale;
  float water = colour.a;
  vec3 n = normalize(mix(normalize(vec3(-slope.x, 1.0, -slope.y)), vec3(0.0, 1.0, 0.0), water));
  float sunlit = surface.b;
  float diffuse = max(dot(n, uSun), 0.0) * sunlit;
  vec3 lit = colour.rgb * (vec3(0.42) + 0.12 * uSky + 0.75 * diffuse * uSunColour);
  vec3 toEye = normalize(uEye - world);
  float glint = max(dot(reflect(-uSun, n), toEye), 0.0);
  glint *= glint;
  glint *= glint;
  glint *= glint;
  glint *= glint;
  glint *= glint;  // the 32nd power: a narrow glint
  lit += glint * 0.45 * water * sunlit * uSunColour;
  float haze = clamp((length(world.xz - uEye.xz) - uHazeStart) / uHazeSpan, 0.0, 1.0);
  vColour = mix(lit, uSky, haze);
}
