// velk-cli render: the trains of a rendered layout come from the train
// module, which registers a maker here; without one the track is drawn alone.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "display/sources.h"

namespace velk {

class World;

// Makes the drawing of the trains of `world`, their vehicle pictures read
// from the program directory `programDir`; null when it cannot.
using RenderTrainsMaker = std::function<std::shared_ptr<TrainDrawing>(World& world, const std::string& programDir)>;
void setRenderTrainsMaker(RenderTrainsMaker maker);

class Display;
class GraphicSetTable;

// Makes the animations of a rendered view (--anim-steps): runs `steps`
// animation steps of the display's open views with a generator seeded with
// `seed` and returns what tells the display each cell's frame (it is
// registered with the display); null when there are none. The animation
// module registers it.
using RenderAnimationsMaker =
    std::function<std::shared_ptr<CellObjects>(Display& display, World& world, const GraphicSetTable& graphics,
                                               const std::string& programDir, int steps, uint64_t seed)>;
void setRenderAnimationsMaker(RenderAnimationsMaker maker);

}  // namespace velk
