// The speed table of the speed-limit dialog, with its neighbour fill.
#include "installations/speed/speed_dialogs.h"
#include "installations/rules/field_text.h"

namespace velk {

bool readSpeedTable(const SpeedFields& fields, std::array<std::array<uint32_t, 10>, 3>& out, int& group,
                    int& category) {
  for (int g = 0; g < 3; ++g) {
    for (int k = 0; k < 10; ++k) {
      group = g;
      category = k;
      const std::u16string f = trimmedField(fields[g][k]);
      if (f.empty()) {
        if (g == 0 && k == 0) return false;  // the first field must be given
        out[g][k] = k > 0 ? out[g][k - 1] : out[g - 1][0];
        continue;
      }
      long kmh = 0;
      if (!unsignedField(f, kmh) || kmh > 600) return false;
      out[g][k] = static_cast<uint32_t>(kmh * 1000);
    }
  }
  return true;
}

}  // namespace velk
