#version 330 core
// One vertex of a ground patch: the patch's grid point, placed by the patch's first cell and level,
// its height from the height texture, an odd vertex morphed toward the parent square's mesh by the
// patch's morph (on an edge, the edge's), as terrain_lod's DrawnHeight does. The colour, the slopes
// and the sunlight come from the textures' level that matches the patch's spacing (a cell at level
// 0, at level l the cells about 2^l around the vertex, HalveColours), morphed toward the next level as the heights are, and on an edge
// beside a coarser patch taken as that patch draws them there: so patches of different levels agree
// where they meet and a square that splits or joins keeps its colours. The vertex is lit and hazed
// here: the pixels only blend between vertices, which a software renderer can afford.
layout(location = 0) in vec2 aGrid;   // 0..PatchQuads along X and Y
layout(location = 1) in vec3 aPatch;  // the patch's first cell X, Y and its level
layout(location = 2) in vec4 aBeyond; // the levels beyond its edges (before X, after X, before Y,
                                      // after Y) where coarser, its own level otherwise
layout(location = 3) in float aMorph; // how far the odd vertices sink onto the parent's mesh
layout(location = 4) in vec4 aEdgeMorph;  // the same on each edge (as aBeyond's)

uniform sampler2D uHeights;  // R16; texel (s, t) is the cell (X = t, Y = s)
uniform sampler2D uColours;  // unlit colour, water share in alpha; mipmapped
uniform sampler2D uSurface;  // slope along X, along Y (atan-coded), sunlight; mipmapped
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform float uCellsPerUnit;
uniform float uHeightScale;  // world units per height unit (exaggeration / 512)
uniform int uHigh;           // the map's last cell
uniform vec3 uSun;           // toward the sun
uniform vec3 uSunColour;
uniform vec3 uSky;
uniform float uHazeStart;    // world units from the camera where haze begins
uniform float uHazeSpan;     // and over which it reaches the sky
uniform float uSlopeOfCode[256];  // a slope's byte (EncodeSlope) back to the slope

out vec3 vColour;

const int PatchQuads = 16;

float H(ivec2 c) {
  c = clamp(c, ivec2(0), ivec2(uHigh));
  return texelFetch(uHeights, ivec2(c.y, c.x), 0).r * 65535.0;
}

// The height of the patch's grid point g as the patch draws it, with `coarser` the level of the
// patch whose edge it lies on (its own level otherwise) and `alongY` that edge's direction, found by
// Place.
int gLevel;
ivec2 gFirst;
ivec4 gBeyond;

void Place(ivec2 g, out int coarser, out bool alongY, out float morph) {
  coarser = gLevel;
  alongY = false;
  morph = g.x == 0 ? aEdgeMorph.x
        : g.x == PatchQuads ? aEdgeMorph.y
        : g.y == 0 ? aEdgeMorph.z
        : g.y == PatchQuads ? aEdgeMorph.w : aMorph;
  if (g.x == 0 && gBeyond.x > coarser) { coarser = gBeyond.x; alongY = true; morph = aEdgeMorph.x; }
  if (g.x == PatchQuads && gBeyond.y > coarser) { coarser = gBeyond.y; alongY = true; morph = aEdgeMorph.y; }
  if (g.y == 0 && gBeyond.z > coarser) { coarser = gBeyond.z; alongY = false; morph = aEdgeMorph.z; }
  if (g.y == PatchQuads && gBeyond.w > coarser) { coarser = gBeyond.w; alongY = false; morph = aEdgeMorph.w; }
}

// On an edge beside a coarser patch, the vertex lies on that patch's edge as it draws it: between
// the coarser vertices a and a + step, of which the odd one (at the coarser level) sinks onto the
// middle of the edge by `morph`. Three cells from b0, one step apart, hold both with their
// neighbours. With `coarser` the patch's own level, an even point of its own: its cell's height.
float OnCoarserEdge(ivec2 cell, int coarser, bool alongY, float morph) {
  int cs = 1 << coarser;
  int along = alongY ? cell.y : cell.x;
  int first = along / cs * cs;
  float t = float(along - first) / float(cs);
  ivec2 a = alongY ? ivec2(cell.x, first) : ivec2(first, cell.y);
  ivec2 step = alongY ? ivec2(0, cs) : ivec2(cs, 0);
  bool odd = ((first >> coarser) & 1) != 0;
  ivec2 b0 = odd ? a - step : a;
  float p0 = H(b0), p1 = H(b0 + step), p2 = H(b0 + 2 * step);
  float sunk = mix(p1, 0.5 * (p0 + p2), morph);
  float ha = odd ? sunk : p0;
  float hb = t > 0.0 ? (odd ? p2 : sunk) : ha;
  return mix(ha, hb, t);
}

// An even grid point of the patch as drawn: on a coarser neighbour's edge, or where it is.
float EvenPoint(ivec2 g) {
  int coarser;
  bool alongY;
  float morph;
  Place(g, coarser, alongY, morph);
  return OnCoarserEdge(gFirst + g * (1 << gLevel), coarser, alongY, morph);
}

// A texture's texel at the given level for the cell, within the map.
ivec2 Texel(ivec2 cell, int level) {
  return min(ivec2(max(cell.y, 0), max(cell.x, 0)) >> level,
             ivec2(max((uHigh + 1) >> level, 1) - 1));
}

// The colour and the surface a patch of level L shows at its vertex v, sunk by m toward its parent's
// level as the heights are: toward the parent's own value at an even vertex, toward the middle of the
// parent's values either side of an odd one (along the edge or diagonal it splits).
void AtVertex(ivec2 v, int L, float m, out vec4 colour, out vec4 surface) {
  ivec2 odd = ((v >> L) & 1) << L;
  vec4 c = texelFetch(uColours, Texel(v, L), L);
  vec4 s = texelFetch(uSurface, Texel(v, L), L);
  vec4 c2 = 0.5 * (texelFetch(uColours, Texel(v - odd, L + 1), L + 1) +
                   texelFetch(uColours, Texel(v + odd, L + 1), L + 1));
  vec4 s2 = 0.5 * (texelFetch(uSurface, Texel(v - odd, L + 1), L + 1) +
                   texelFetch(uSurface, Texel(v + odd, L + 1), L + 1));
  colour = mix(c, c2, m);
  surface = mix(s, s2, m);
}

void main() {
  int level = int(aPatch.z);
  gLevel = level;
  gFirst = ivec2(aPatch.xy);
  gBeyond = ivec4(aBeyond);
  int s = 1 << level;
  ivec2 g = ivec2(aGrid);
  ivec2 cell = ivec2(aPatch.xy) + g * s;
  float h = H(cell);
  vec3 world = vec3(float(cell.x) / uCellsPerUnit, h * uHeightScale, float(cell.y) / uCellsPerUnit);
  int coarser;
  bool alongY;
  float morph;
  Place(g, coarser, alongY, morph);
  if (coarser == level) {
    // An odd vertex sinks toward the middle of the edge or diagonal it splits, between the two
    // points as this patch draws them (one may lie on a coarser neighbour's edge).
    ivec2 odd = g & 1;
    if (odd != ivec2(0)) h = mix(h, 0.5 * (EvenPoint(g - odd) + EvenPoint(g + odd)), morph);
    world.y = h * uHeightScale;
  } else {
    world.y = OnCoarserEdge(cell, coarser, alongY, morph) * uHeightScale;
  }
  // Where the edge meets a coarser patch its vertices lie on that patch's edge, where a rasterizer
  // may leave a pixel open between them (a T-junction): the edge reaches a hundredth of a quad over
  // it, on the same line.
  vec2 over = vec2(g.x == 0 && gBeyond.x > level ? -1.0 : g.x == PatchQuads && gBeyond.y > level ? 1.0 : 0.0,
                   g.y == 0 && gBeyond.z > level ? -1.0 : g.y == PatchQuads && gBeyond.w > level ? 1.0 : 0.0);
  world.xz += over * (0.01 * float(s) / uCellsPerUnit);
  gl_Position = uViewProjection * vec4(world, 1.0);

  // The colour and the surface: at the patch's own vertex, or on a coarser neighbour's edge between
  // that patch's two vertices as it draws them.
  ivec2 v0 = cell, v1 = cell;
  float t = 0.0;
  if (coarser != level) {
    int cs = 1 << coarser;
    int along = alongY ? cell.y : cell.x;
    int first = along / cs * cs;
    t = float(along - first) / float(cs);
    v0 = alongY ? ivec2(cell.x, first) : ivec2(first, cell.y);
    v1 = v0 + (alongY ? ivec2(0, cs) : ivec2(cs, 0));
  }
  vec4 colour0, surface0, colour1, surface1;
  AtVertex(v0, coarser, morph, colour0, surface0);
  AtVertex(v1, coarser, morph, colour1, surface1);
  vec4 colour = mix(colour0, colour1, t);
  vec3 surface = mix(surface0, surface1, t).rgb;
  // Slopes in height units per world unit (the code's tan, from a table, between the codes either
  // side of a blended one), then in world units with the exaggeration.
  vec2 code = surface.rg * 255.0;
  ivec2 low = min(ivec2(code), ivec2(254));
  vec2 f = code - vec2(low);
  vec2 slope = vec2(mix(uSlopeOfCode[low.x], uSlopeOfCode[low.x + 1], f.x),
                    mix(uSlopeOfCode[low.y], uSlopeOfCode[low.y + 1], f.y)) * uHeightScale;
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
