// Title pictures "velk.tbd": several numbered pictures for the title window.
//
// Layout (little-endian): a text header ending with 0x1A; the tag "TBD";
// u16 version 1; u32 picture count; per picture u32 number and u32 offset;
// at each offset u16 width, u16 height (1-1024 each) and the picture as a
// packed picture of 0xRRGGBB pixel values, rows from the top.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velk {

struct TitlePicture {
  int number = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top
};

// Loads picture `number`: 0 ok, 1 file not found or no picture of that
// number (init error 46), 3 file incorrect (47), 14 out of memory (13).
int loadTitlePicture(const std::string& path, int number, TitlePicture& out);
std::vector<uint8_t> writeTitlePictures(const std::vector<TitlePicture>& pictures);

}  // namespace velk
