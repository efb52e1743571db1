// The plain forms: the program's arithmetic written the way it is described, one step after
// another, with every real in extended precision and every stored real through the 48-bit store.
// They are slow and obvious on purpose. The program runs faster forms of each; every fast form
// names its plain form here and the test that proves the two equal over every input that occurs.
//
//   fast form (src)                            plain form                  proof (tests/<room>/test_*.cpp)
//   BlendColour, TBlendRamp, TFixedStepsBlend  plain::BlendColour          test_colour: BlendColour.EqualsTheRealArithmeticEverywhere,
//                                                                          BlendRamp.*, FixedStepsBlend.*
//   Trunc                                      TruncDirect (model)         test_numeric: Rounding.FastTruncEqualsTheDirectConversion*
//   TSmallDivider                              integer division            test_numeric: SmallDivider.EqualsIntegerDivisionForEveryDivisor
//   CountDrawsAbove, DrawLimits                plain::CountDrawsAbove      test_grid_draws: CountDrawsAbove.*, DrawLimits.*
//   DrawColours                                plain::DrawColours          test_grid_draws: DrawColours.EqualsDrawingCellAfterCell
//   SmoothLayer, ClearSteepCover, MergeLayer   plain::SmoothLayer, ...     test_filters: *.EqualsThePlainForm*
//   LightAngles (the table ApplyLighting reads) LightAngle (generate)      test_lighting: LightAngle.TheTableHoldsTheAngleOfEveryDifference
//   ApplyShadows (one ray per line)            plain::ApplyShadows         test_shadows: ApplyShadows.OneRayPerLineEqualsARayFromEveryEdgeCell
//   PaintSatellite (a copy of the cells)       plain::PaintSatellite       test_satellite: PaintSatellite.EqualsThePlainForm*
//   PaintAerial and its integer forms          plain::PaintAerialLand      test_aerial_exact: PaintAerial.EqualsThePlainPainting*,
//     (aerial_detail.h)                                                    and one test per integer form
//   DrawSun                                    plain::DrawSun              test_aerial_exact: DrawSun.EqualsThePlainForm*
//   ThermalErosion (vector columns)            plain::ThermalErosion       test_erosion: ThermalErosion.EqualsThePlainForm*
//   ErodeRock's laying on its own lattice      plain::LayErodedLattice     test_erosion: ErodeRock.OnItsOwnLatticeEqualsThePlainLaying
//   LayRockOnLattice (stretches in vector loops) plain::LayErodedLattice   test_erosion: ErodeRock.OnAFinerMapEqualsThePlainLaying
//   RoundedHeight                              std::lround, held           test_erosion: RoundedHeight.EqualsLroundHeldToTheRange
//   RouteFlow (steepest way by columns)        plain::RouteFlow           test_drainage: RouteFlow.EqualsThePlainRoutingOnEveryShape
//   DrainageArea (back along the order)        the donors' walk (src)     test_drainage: RouteFlow.EveryLandCellDrainsToTheSeaOrTheEdge,
//                                                                          RouteFlow.EveryLandCellOfRealMapsDrains
//   FloorKeys                                  std::floor, held           test_erosion: FloorKeys.EqualsTheFloorHeldToTheRange
//   ResampleMasks (flat shares, truncation)    plain::ResampleMasks        test_resample: MaskResample.EqualsThePlainForm*,
//                                                                          ResampleMasksByHand.EqualsThePlainForm
#pragma once

#include "export/masks.h"
#include "generate/drainage.h"
#include "generate/erosion.h"
#include "model/colour.h"
#include "model/map_store.h"
#include "model/random.h"
#include "model/tables.h"
#include "picture/picture.h"
#include "render/picture_size.h"
#include "render/satellite.h"

namespace orvane::plain {

// Each channel: (d / Steps) x Step + From in extended precision, stored as a 48-bit real,
// truncated; Steps <= 0 counts as 1 of 1, Step held within 0..Steps.
TRGB BlendColour(int step, int steps, TRGB from, TRGB to);

// `passes` passes, cell by cell (Y outer, X inner): one Random(bound) per cell; the layer's height
// grows by one where the draw exceeds the Final height there.
void CountDrawsAbove(TMapLayer& layer, const TMapLayer& final, int passes, int bound, TRandom& rng);

// Cell by cell (Y outer, X inner): the colour BlendColour(Random(steps), steps, from, to).
void DrawColours(TMapLayer& layer, int steps, TRGB from, TRGB to, TRandom& rng);

// The layer filters, in place, Y outer and X inner over the interior (the merge over all cells).
void SmoothLayer(TMap& map, int layer, int heightPasses, int colourPasses);
void ClearSteepCover(TMap& map, int layer, int maxStep);
void MergeLayer(TMap& map, int layer, int scale);

// A ray from every edge cell of the interior, a flag per cell, then the division of every
// flagged cell's channels by the stored 1.4.
void ApplyShadows(TMapLayer& final, int direction, int elevation);

// The satellite picture of a map of side s: a buffer of s rows and at least s columns is kept
// (any other is made s x s), its columns and rows 0..s - 1 are cleared to black, then every shown
// cell, 2..s - 4, is sampled with SampleColour.
void PaintSatellite(const TMap& map, TRenderBuffer& buffer, int widest = WidestSatellite);

// The aerial picture before the sun, W x H pixels (the map's default size if not given) in a
// buffer made (W + 1) x (H + 1): sky, then every depth row far to near, every sample projected with
// ProjectPoint and every visible run painted. On a map of scale k the depths and the lateral
// positions run from 2k to 510k cells in steps of 0.25 and 512k / rowWidth, a cell spans 512 / k
// world units, the haze is BlendColour(TRUNC(D), 512 k, Sky, land) and a run is
// ROUND(51 H / 512) pixels (halves up, at least 1).
void PaintAerialLand(const TMap& map, const TTables& tables, TRenderBuffer& buffer);
void PaintAerialLand(const TMap& map, const TTables& tables, TRenderBuffer& buffer,
                     TPictureSize picture);

// The sun's glow and disc over every pixel of a buffer of (W + 1) x (H + 1): the sun at column
// W / 2, W or 0 and row (256 - 8 Elevation) x H / 512 (rounded, halves down), the disc within
// 15 H / 512 of it, the glow BlendColour(ROUND(Dist), 512 W / 1024, glow, pixel).
void DrawSun(TRenderBuffer& buffer, const TTables& tables);

// `rounds` rounds of rockfall, cell by cell, each round reading the field as it was before it. A
// cell's excess over a 4-neighbour n is (h - talus) - n where its share is worked out, (h - n) -
// talus where it gives and (n - h) - talus where it takes, each held at 0 or more; its share is
// half its largest excess over the sum of its excesses (0 without any); it gives its share of
// each excess and takes each higher neighbour's share of that neighbour's excess over it, in the
// order west, east, up (y - 1), down (y + 1), in single precision. A cell on the edge has fewer
// neighbours.
void ThermalErosion(THeightField& field, float talus, int rounds);

// The eroded lattice (nodes x nodes, k = (side - 1) / (nodes - 1) cells apart) laid onto the map
// whose Rock still holds the rock before erosion, `latticeRock` being that rock at the nodes: every
// cell takes the bilinear surface of the eroded lattice between the four nodes around it plus its
// rock less the bilinear surface of the rock at those nodes, rounded (halves away from 0) and held
// to 0..65535, onto Rock and Final (Final's colour the rock's, black at 0); Sediment is 255 x
// sqrt(gain / largest gain), rounded, where the bilinear gain of the lattice over `latticeRock` is
// above 0. Single precision, each weight x / k less its node.
void LayErodedLattice(TMap& map, const THeightField& lattice, const std::uint16_t* latticeRock);

// The priority-flood, then each cell's receiver. Cells below `seaLevel` are sea: level their
// height, draining out. Land on the map's edge is opened draining out, land beside the sea toward
// its first sea neighbour (0..7), in the order of the cells (x outer, y inner), each at its height.
// The open cell of the lowest level, the earliest opened among equals, is taken next: each unopened
// neighbour (0..7) is opened toward it at the higher of its height and its level. Then every cell
// that does not drain out takes its steepest fall to a neighbour of lower level (Steepness, the
// first of equals), keeping the neighbour that opened it where none is lower.
void RouteFlow(int side, const std::uint16_t* heights, int seaLevel, TFlowRouting& routing);

// The six cover masks of a side x side map (index x x side + y) by area at size x size: along each
// axis output pixel i covers [i w, (i + 1) w) of the cells, w = side / size, and every cell it
// overlaps weighs overlap / w; a cell's weight is the product of its two, and a cover's share is
// the sum over the cells (column by column, down each column) of weight x mask, in double
// precision. Each cover takes the whole part of its share (less 1e-9 short of a whole number
// counts as that number), and the units still missing to 255 go one each to the largest
// remainders, ties to the cover laid last.
exports::TMaskPlanes ResampleMasks(const exports::TMaskPlanes& masks, int side, int size);

}  // namespace orvane::plain
