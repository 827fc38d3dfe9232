// The recipes of our sounds: each fills a buffer of exactly the length the
// sound list gives, from nothing but arithmetic and a seeded noise source.
#pragma once
#include <string>
#include <vector>

namespace mks {

constexpr int kRate = 22050;

// Fills `out` (its size is the length) with the near version of the named
// sound; false when there is no recipe for the name.
bool synthesise(const std::string& name, std::vector<float>& out);
// The far version of a near sound: quieter and with the highs taken off.
void makeFar(std::vector<float>& samples);
// Scales to the given peak.
void normalise(std::vector<float>& samples, float peak);

}  // namespace mks
