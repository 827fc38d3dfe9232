/*
 * Writes preview pixels as PNG after checking the vector holds width times height values.
 */
#include "png.h"

#include "base/png_writer.h"

namespace mk {

bool writePng(const std::string& path, int w, int h, const std::vector<uint32_t>& px) {
  if (px.size() < size_t(w) * size_t(h)) return false;
  return velk::writePng(path, w, h, px.data(), true);
}

}  // namespace mk
