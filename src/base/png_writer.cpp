/*
 * Encodes a 0xAARRGGBB pixel buffer as an 8-bit RGB or RGBA PNG through libpng. It writes to the
 * path plus ".part" and renames only after the file has been flushed and closed. writePng checks
 * the input, owns the file and the row buffer, and turns any failure into a message. encode holds
 * the libpng error path: onError stores the libpng message in ErrorText and jumps back to encode's
 * setjmp.
 */
#include "base/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velk {

namespace {

struct ErrorText {
  std::string text;
};

// A libpng error handler must not return; the long jump lands at the setjmp in encode.
void onError(png_structp png, png_const_charp msg) {
  if (auto* e = static_cast<ErrorText*>(png_get_error_ptr(png))) e->text = msg ? msg : "libpng error";
  png_longjmp(png, 1);
}

// Warnings are dropped.
void onWarning(png_structp, png_const_charp) {}

// Everything that touches setjmp lives here, with no objects that need
// destructors between setjmp and longjmp.
bool encode(FILE* f, int width, int height, const uint32_t* pixels, bool alpha, ErrorText& err, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
  if (!png) {
    err.text = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    err.text = "out of memory";
    return false;
  }
  // Reached again after any libpng error while writing; the structs are freed here, and err
  // already holds the message.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    // size_t arithmetic keeps the row offset from overflowing int on large pictures.
    const uint32_t* src = pixels + size_t(y) * size_t(width);
    png_bytep p = row;
    for (int x = 0; x < width; ++x) {
      const uint32_t v = src[x];
      // Each value is split into R, G and B bytes, plus A from the top byte when alpha is on.
      p[0] = png_byte(v >> 16);
      p[1] = png_byte(v >> 8);
      p[2] = png_byte(v);
      if (alpha) p[3] = png_byte(v >> 24);
      p += channels;
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint32_t* pixels, bool alpha, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (width <= 0 || height <= 0 || !pixels) return fail("empty picture");
  if (path.empty()) return fail("no file name");
  // The row buffer lives here, outside encode, where no destructor lies between setjmp and
  // longjmp; four bytes per pixel is enough for RGBA.
  std::vector<png_byte> row(size_t(width) * 4);
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return fail(std::strerror(errno));
  ErrorText err;
  bool ok = encode(f, width, height, pixels, alpha, err, row.data());
  // A flush or close error replaces the message only when encoding succeeded, so a libpng message
  // is kept.
  if (std::fflush(f) != 0 && ok) ok = false, err.text = std::strerror(errno);
  if (std::fclose(f) != 0 && ok) ok = false, err.text = std::strerror(errno);
  // The existing target is replaced only by this final rename, so it stays intact after any
  // earlier failure.
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, err.text = std::strerror(errno);
  if (!ok) {
    // The partial file is removed on every failure.
    std::remove(temp.c_str());
    return fail(err.text.empty() ? "write error" : err.text);
  }
  return true;
}

}  // namespace velk
