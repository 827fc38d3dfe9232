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

}  // namespace velk
