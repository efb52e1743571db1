// Splat maps: the cover masks packed four to an RGBA picture, as terrain engines paint their
// texture layers from them. Each channel is one cover's mask or the sum of several, so the
// channels of a pixel still add up to 255 over all the pictures of a set.
#pragma once

#include <span>
#include <vector>

#include "export/masks.h"
#include "export/region.h"
#include "picture/png_stream.h"
#include "system/sink.h"

namespace orvane::exports {

enum class TSplatLayout {
  Pairs,  // two pictures: rock, grass, trees, sand | snow, water, 0, 0 (Unity)
  Single  // one picture: rock | grass + trees | sand + water | snow (Godot's HTerrain)
};

// The pictures a layout makes.
int SplatCount(TSplatLayout layout);

// The covers (none, one or two) each channel of picture `index` adds up (none: the channel is 0).
std::vector<std::vector<TCover>> SplatChannels(TSplatLayout layout, int index);

// How picture `index` of the layout is compressed. The first of Unity's pairs holds the four covers
// that blend most (rock, grass, trees, sand): its runs after the "sub" filter save a third of it
// (42 MB of 67 MB at 4096) at six times the time of storing it, which was most of the preset's
// time, so it is stored. The others take the runs, which make Unity's second picture 1 MB and
// Godot's one picture 8 MB.
TPngCompression SplatCompression(TSplatLayout layout, int index);

// Picture `index` of the layout, from the masks (planes `side` a side), of the region, as an 8-bit
// RGBA PNG.
void WriteSplatPng(const TMaskPlanes& masks, int side, TSplatLayout layout, int index,
                   const TRegion& region, const TByteSink& sink);

// Every picture of the layout, of the map's masks at `size` a side (ForEachMaskBand), of the region
// (in the picture's coordinates): picture i into sinks[i], all in one pass over the map and with no
// whole plane of masks held.
// Fast form of WriteSplatPng of ResampleMasks(CoverMasks); proof: test_engines
// SplatFromTheMap.EqualsThePicturesOfTheMaskPlanes.
void WriteSplatPngs(const TMap& map, const TMergeScales& scales, int size, TSplatLayout layout,
                    const TRegion& region, std::span<const TByteSink> sinks);

}  // namespace orvane::exports
