// Vehicle pictures: side views (facing east and west), top views for travel
// north and south and end views, drawn at each zoom from one description.
#include "vehicle_art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "raster.h"
#include "vehicles/picture.h"

namespace mk {

using velk::kPixFixed;
using velk::pixLamp;
using velk::pixWindow;

namespace {

// Side view facing east (front at the right), zoom-1 units scaled by z.
void drawSide(Canvas& c, const VehicleDef& d, double z) {
  double L = d.length, H = d.height;
  auto R = [&](double x0, double y0, double x1, double y1, uint32_t col) { c.fillRect(x0 * z, y0 * z, x1 * z, y1 * z, col); };
  auto wheel = [&](double x, double r, uint32_t col) {
    c.fillCircle({x * z, (H - r) * z}, r * z, 0x1E1E22);
    if (z >= 2) c.fillCircle({x * z, (H - r) * z}, r * 0.55 * z, col);
  };
  double floorY = H - 2.2;  // underframe line
  uint32_t body = d.body, trim = d.trim, roof = d.roof;
  uint32_t glass = pixWindow(0, 0x3A4A5A);
  switch (d.type) {
    case VType::Steam: {
      R(1, floorY - 1.2, L - 1, floorY, 0x2A2A2E);        // frame
      double boilerTop = H - 9.2, boilerBot = floorY - 2.4;
      double r = (boilerBot - boilerTop) / 2;
      // Boiler: a cylinder seen from the side, with its bands and the smokebox.
      c.fillRect(12 * z, boilerTop * z, (L - 4) * z, boilerBot * z, body);
      c.fillCircle({(L - 4) * z, (boilerTop + r) * z}, r * z, 0x1E1E20);
      c.fillRect((L - 9) * z, boilerTop * z, (L - 4) * z, boilerBot * z, 0x1E1E20);
      c.fillRect(12 * z, (boilerTop + 0.6) * z, (L - 9) * z, (boilerTop + 1.3) * z, shade(body, 1.45));
      for (double x = 18; x < L - 10; x += 8) R(x, boilerTop, x + 0.6, boilerBot, shade(body, 1.25));
      R(12, boilerBot, L - 3, boilerBot + 0.8, trim);      // running board
      R(1, H - 12.5, 13, floorY - 1, body);                // cab
      R(2.5, H - 11.5, 5, H - 8.5, glass);
      R(8, H - 11.5, 11, H - 8.5, glass);
      R(0, H - 13, 14, H - 12.3, roof);
      R(L - 9, H - 12.8, L - 6.5, boilerTop + 0.5, 0x1E1E20);    // chimney
      R(L - 9.5, H - 13.2, L - 6, H - 12.6, 0x1E1E20);
      c.fillEllipse({(L - 19) * z, boilerTop * z}, 1.8 * z, 1.4 * z, shade(body, 1.2));  // dome
      R(L - 12, floorY - 3.2, L - 6, floorY - 1.2, 0x3A3A3E);  // cylinder
      for (double x : {L - 24.0, L - 17.0, L - 10.0}) wheel(x, 2.8, trim);
      c.line({(L - 24) * z, (H - 2.8) * z}, {(L - 10) * z, (H - 2.8) * z}, 0.5 * z + 0.3, 0xB8B8BC);  // coupling rod
      wheel(6, 1.6, trim);
      R(L - 2, floorY - 2, L, floorY - 1, 0x303030);       // buffer beam
      c.fillCircle({(L - 2) * z, (boilerBot - 0.5) * z}, 0.7 * z + 0.2, pixLamp(0, 0xF0F0C0));
      break;
    }
    case VType::Tender: {
      R(1, H - 8.5, L - 1, floorY, body);
      R(1, H - 8.5, L - 1, H - 7.8, shade(body, 1.3));
      R(3, H - 9.5, L - 3, H - 8.5, 0x1A1A1A);            // coal
      for (double x : {5.0, L / 2, L - 5}) wheel(x, 1.8, trim);
      break;
    }
    case VType::Diesel:
    case VType::Shunter:
    case VType::Electric: {
      bool shunter = d.type == VType::Shunter;
      double top = H - (d.type == VType::Electric ? 10.5 : 10);
      R(1, floorY - 1, L - 1, floorY + 0.4, 0x2A2A2E);
      if (shunter) {
        R(2, top, 12, floorY - 1, body);                   // cab at one end
        R(3.5, top + 1, 10.5, top + 4, glass);
        R(12, top + 3.5, L - 2, floorY - 1, body);         // hood
        R(12, top + 3.5, L - 2, top + 4.3, shade(body, 1.3));
        for (double x = 15; x < L - 4; x += 3) R(x, top + 5.5, x + 1.6, floorY - 2, shade(body, 0.75));
      } else {
        c.fillPolygon({{1.5 * z, (floorY - 1) * z}, {1.5 * z, (top + 2) * z}, {4 * z, top * z}, {(L - 4) * z, top * z},
                       {(L - 1.5) * z, (top + 2) * z}, {(L - 1.5) * z, (floorY - 1) * z}},
                      body);
        R(2, floorY - 3, L - 2, floorY - 2, trim);          // stripe
        R(2.5, top + 1.2, 5.5, top + 4, glass);
        R(L - 5.5, top + 1.2, L - 2.5, top + 4, glass);
        for (double x = 9; x < L - 10; x += 5) R(x, top + 1.5, x + 3, top + 4.5, d.type == VType::Electric ? glass : shade(body, 0.7));
        R(4, top - 0.6, L - 4, top, roof);
      }
      if (d.type == VType::Electric) {
        // Pantograph on the roof.
        double px = L * 0.3;
        c.line({px * z, (top - 0.2) * z}, {(px + 3) * z, (H - 13.6) * z}, 0.35 * z + 0.3, 0x303034);
        c.line({(px + 3) * z, (H - 13.6) * z}, {(px + 6) * z, (top - 0.2) * z}, 0.35 * z + 0.3, 0x303034);
        R(px + 1, H - 13.9, px + 5, H - 13.4, 0x303034);
      }
      double bogie = shunter ? 0 : 1;
      if (bogie > 0) {
        for (double x : {6.0, 10.0, L - 10, L - 6}) wheel(x, 1.7, trim);
      } else {
        for (double x : {7.0, L - 7}) wheel(x, 2.0, trim);
      }
      c.fillCircle({(L - 1.6) * z, (floorY - 3) * z}, 0.6 * z + 0.2, pixLamp(0, 0xF0F0C0));
      break;
    }
    case VType::Emu:
    case VType::EmuEnd:
    case VType::Coach:
    case VType::Dining:
    case VType::Tram: {
      double top = H - 10.5;
      bool rounded = d.type == VType::Emu || d.type == VType::Tram;
      std::vector<Pt> shape = {{1 * z, (floorY - 0.5) * z}, {1 * z, (top + 1) * z}, {2 * z, top * z}, {(L - 4) * z, top * z},
                               {(L - 1) * z, (top + (rounded ? 3 : 1)) * z}, {(L - 1) * z, (floorY - 0.5) * z}};
      c.fillPolygon(shape, body);
      R(1.5, floorY - 2.6, L - 1.5, floorY - 1.8, trim);
      R(2, top - 0.7, L - 3, top + 0.2, roof);
      double winTop = top + 1.6, winBot = top + 4.6;
      double step = d.type == VType::Dining ? 6 : 5;
      int n = 0;
      for (double x = 5; x + 3 < L - 5; x += step, ++n) {
        if (d.type != VType::Tram && (n % 5 == 4)) {
          R(x, winTop - 0.5, x + 2.4, floorY - 1, shade(body, 0.8));  // door
          continue;
        }
        R(x, winTop, x + 3.2, winBot, pixWindow(n % 3, 0x3A4A5A));
      }
      if (rounded) R(L - 3.5, winTop, L - 1.6, winBot, glass);
      if (d.type == VType::Tram || d.type == VType::Emu) {
        double px = L * 0.5;
        c.line({px * z, (top - 0.6) * z}, {(px + 3) * z, (H - 13.6) * z}, 0.35 * z + 0.3, 0x303034);
        c.line({(px + 3) * z, (H - 13.6) * z}, {(px + 6) * z, (top - 0.6) * z}, 0.35 * z + 0.3, 0x303034);
        R(px + 1, H - 13.9, px + 5, H - 13.4, 0x303034);
      }
      if (d.type == VType::Tram) {
        for (double x : {8.0, L / 2 - 2, L / 2 + 2, L - 8}) wheel(x, 1.3, trim);
      } else {
        for (double x : {6.0, 10.0, L - 10, L - 6}) wheel(x, 1.6, trim);
      }
      break;
    }
    case VType::Box:
    case VType::Tank:
    case VType::Open:
    case VType::Flat:
    case VType::Hopper: {
      R(1, floorY - 1, L - 1, floorY, 0x2A2A2E);
      double top = H - 9;
      if (d.type == VType::Box) {
        R(2, top, L - 2, floorY - 1, body);
        for (double x = 4; x < L - 3; x += 4) R(x, top + 0.5, x + 0.4, floorY - 1.5, shade(body, 0.8));
        R(L / 2 - 3, top + 1, L / 2 + 3, floorY - 1.5, shade(body, 0.9));
        R(2, top - 0.7, L - 2, top, roof);
      } else if (d.type == VType::Tank) {
        c.fillEllipse({L / 2 * z, (top + 3.5) * z}, (L / 2 - 2) * z, 3.3 * z, body);
        R(3, top + 1.5, L - 3, top + 2.2, shade(body, 1.35));
        R(L / 2 - 1.5, top - 1, L / 2 + 1.5, top + 0.5, shade(body, 0.8));
      } else if (d.type == VType::Open) {
        R(2, top + 3, L - 2, floorY - 1, body);
        c.fillEllipse({L / 2 * z, (top + 3) * z}, (L / 2 - 3) * z, 1.6 * z, trim);  // load
        for (double x = 5; x < L - 4; x += 6) R(x, top + 3, x + 0.5, floorY - 1, shade(body, 0.75));
      } else if (d.type == VType::Flat) {
        R(2, floorY - 2, L - 2, floorY - 1, body);
        R(4, top, L - 4, floorY - 2, trim);  // container
        for (double x = 6; x < L - 5; x += 2) R(x, top + 0.5, x + 0.4, floorY - 2.5, shade(trim, 0.8));
      } else {
        c.fillPolygon({{2 * z, top * z}, {(L - 2) * z, top * z}, {(L - 6) * z, (floorY - 1) * z}, {6 * z, (floorY - 1) * z}}, body);
        R(2, top, L - 2, top + 1, shade(body, 1.25));
      }
      for (double x : {5.0, 9.0, L - 9, L - 5}) wheel(x, 1.5, 0x5A5A60);
      break;
    }
    case VType::Bus: {
      double top = H - 10.5;
      c.fillPolygon({{1 * z, (H - 1.5) * z}, {1 * z, (top + 1) * z}, {2.5 * z, top * z}, {(L - 2) * z, top * z},
                     {(L - 1) * z, (top + 1.5) * z}, {(L - 1) * z, (H - 1.5) * z}},
                    body);
      R(1.5, H - 4, L - 1.5, H - 3.2, trim);
      for (double x = 3; x < L - 5; x += 4.5) R(x, top + 1.5, x + 3.4, top + 4.5, pixWindow(1, 0x3A4A5A));
      R(L - 3.5, top + 1.5, L - 1.3, H - 4.5, glass);
      for (double x : {6.0, L - 8}) wheel(x, 1.8, 0x8A8A90);
      c.fillCircle({(L - 1.3) * z, (H - 2.5) * z}, 0.5 * z + 0.2, pixLamp(0, 0xF0F0C0));
      break;
    }
    case VType::Boat: {
      c.fillPolygon({{0, (H - 4) * z}, {L * z, (H - 4) * z}, {(L - 6) * z, H * z}, {4 * z, H * z}}, body);
      R(1, H - 4.6, L - 1, H - 4, trim);
      R(L * 0.25, H - 9, L * 0.7, H - 4, 0xF0ECE0);
      for (double x = L * 0.28; x < L * 0.66; x += 4) R(x, H - 8, x + 2.5, H - 6, pixWindow(2, 0x3A4A5A));
      R(L * 0.55, H - 12, L * 0.6, H - 9, roof);  // funnel
      break;
    }
  }
}

// Top view for travel north: width columns, length/2 rows, the front at the top.
void drawTop(Canvas& c, const VehicleDef& d, double z) {
  double W = d.width, Lh = d.length / 2.0;
  uint32_t roof = d.type == VType::Boat ? d.body : d.roof;
  if (d.type == VType::Boat) {
    c.fillPolygon({{W / 2 * z, 0}, {W * z, 3 * z}, {W * z, Lh * z}, {0, Lh * z}, {0, 3 * z}}, d.body);
    c.fillRect(W * 0.2 * z, Lh * 0.3 * z, W * 0.8 * z, Lh * 0.7 * z, 0xF0ECE0);
    return;
  }
  c.fillRect(0.5 * z, 0.3 * z, (W - 0.5) * z, (Lh - 0.3) * z, roof);
  c.fillRect(0.5 * z, 0.3 * z, 1.2 * z, (Lh - 0.3) * z, shade(roof, 1.2));
  c.fillRect((W - 1.2) * z, 0.3 * z, (W - 0.5) * z, (Lh - 0.3) * z, shade(roof, 0.8));
  if (d.type == VType::Steam) {
    c.fillRect(1.5 * z, 0.5 * z, (W - 1.5) * z, (Lh - 6) * z, d.body);
    c.fillCircle({W / 2 * z, 3 * z}, 1.2 * z, 0x1E1E20);
  } else if (d.type == VType::Open || d.type == VType::Hopper) {
    c.fillRect(1.5 * z, 1.5 * z, (W - 1.5) * z, (Lh - 1.5) * z, d.trim);
  } else if (d.type == VType::Tank) {
    c.fillRect(2 * z, 0.5 * z, (W - 2) * z, (Lh - 0.5) * z, d.body);
  }
}

// End view: width columns, end depth rows.
void drawEnd(Canvas& c, const VehicleDef& d, double z, bool front) {
  double W = d.width, D = d.depth;
  c.fillRect(0.5 * z, 0, (W - 0.5) * z, D * z, d.body);
  c.fillRect(0.5 * z, 0, (W - 0.5) * z, 0.8 * z, d.roof);
  bool windows = d.type != VType::Box && d.type != VType::Tank && d.type != VType::Open && d.type != VType::Flat &&
                 d.type != VType::Hopper && d.type != VType::Tender;
  if (windows && D >= 4) c.fillRect(1.5 * z, 1.2 * z, (W - 1.5) * z, 2.6 * z, pixWindow(0, 0x3A4A5A));
  if (front && windows) {
    c.fillCircle({1.6 * z, (D - 1.2) * z}, 0.5 * z + 0.2, pixLamp(0, 0xF0F0C0));
    c.fillCircle({(W - 1.6) * z, (D - 1.2) * z}, 0.5 * z + 0.2, pixLamp(0, 0xF0F0C0));
  }
}

std::vector<uint32_t> mirror(const std::vector<uint32_t>& px, int w, int h, bool horizontal) {
  std::vector<uint32_t> out(px.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[size_t(y) * w + x] = horizontal ? px[size_t(y) * w + (w - 1 - x)] : px[size_t(h - 1 - y) * w + x];
  return out;
}

}  // namespace

void drawVehicle(const VehicleDef& d, int zoom, velk::VehicleVariant& v) {
  v.length = d.length, v.sideHeight = d.height, v.width = d.width, v.endDepth = d.depth;
  v.index = uint8_t(d.variant);
  v.pictureFlags = velk::kPicFlagPacked;
  v.smoke.fill({});
  if (d.type == VType::Steam) v.smoke[0] = {int16_t(8), uint8_t(std::min(13, d.height - 1)), int16_t(3)};
  if (d.type == VType::Boat) v.smoke[0] = {int16_t(d.length * 0.4), uint8_t(std::min(13, d.height - 1)), int16_t(2)};
  int L = d.length * zoom, H = d.height * zoom, W = d.width * zoom, D = d.depth * zoom;
  Canvas side(L, H), top(W, L / 2), endRear(W, D), endFront(W, D);
  drawSide(side, d, zoom);
  drawTop(top, d, zoom);
  drawEnd(endRear, d, zoom, false);
  drawEnd(endFront, d, zoom, true);
  auto sidePx = side.pixels(), topPx = top.pixels();
  auto& block = v.at(zoom).block;
  block.clear();
  auto add = [&](const std::vector<uint32_t>& p) { block.insert(block.end(), p.begin(), p.end()); };
  add(sidePx);                              // 0: facing east
  add(mirror(sidePx, L, H, true));          // 1: facing west
  add(topPx);                               // 2: travel north
  add(endRear.pixels());                    // 3: end seen when travelling north
  add(mirror(topPx, W, L / 2, false));      // 4: travel south
  add(endFront.pixels());                   // 5: end seen when travelling south
  velk::assignSlots(v.at(zoom), v.pictureFlags, L, H, W, D);
}

namespace {

struct Livery {
  const char* name;
  uint32_t body, trim, roof;
};

void addGroup(std::vector<GroupDef>& out, uint32_t group, const std::string& name, VType type, int L, int H, int W, int D,
              std::vector<Livery> liveries, const std::string& category, const std::string& data) {
  GroupDef g{group, name, {}};
  int v = 0;
  for (auto& l : liveries) {
    VehicleDef d{group, v++, type, L, H, W, D, l.body, l.trim, l.roof, name + " (" + l.name + ")", {}};
    d.texts[0] = category;
    d.texts[1] = data;
    d.texts[2] = std::string(l.name) + " livery";
    d.texts[3] = "Length " + std::to_string(L * 25 / 32) + " m";
    g.variants.push_back(d);
  }
  out.push_back(g);
}

}  // namespace

const std::vector<GroupDef>& libraryGroups() {
  static const std::vector<GroupDef> groups = [] {
    std::vector<GroupDef> g;
    // Freight wagons.
    addGroup(g, 6256, "Box van", VType::Box, 40, 10, 10, 6,
             {{"brown", 0x8C4A2A, 0x5A5A60, 0x6E6E72}, {"grey", 0x7A7E84, 0x5A5A60, 0x5E6066}, {"blue", 0x2C5AA8, 0x5A5A60, 0x6E6E72}},
             "Freight wagon", "Covered goods, 2 axles");
    addGroup(g, 6260, "Tank wagon", VType::Tank, 40, 10, 10, 6,
             {{"black", 0x2A2A2E, 0, 0x2A2A2E}, {"white", 0xE0E0DC, 0, 0xC8C8C4}, {"green", 0x2E7A4A, 0, 0x2E6A40}},
             "Freight wagon", "Liquids, 2 axles");
    addGroup(g, 6270, "Open wagon", VType::Open, 44, 9, 10, 5,
             {{"brown with coal", 0x7A4A2A, 0x1E1E1E, 0x5A3A22}, {"grey with gravel", 0x74787E, 0x9A9084, 0x5E6066},
              {"green with timber", 0x3E6A3A, 0x8C6A46, 0x3E5A3A}},
             "Freight wagon", "Bulk goods, 4 axles");
    addGroup(g, 6280, "Container flat", VType::Flat, 56, 10, 10, 6,
             {{"red box", 0x3A3A3E, 0xB43A2A, 0x3A3A3E}, {"blue box", 0x3A3A3E, 0x2C5AA8, 0x3A3A3E}, {"yellow box", 0x3A3A3E, 0xE8B41E, 0x3A3A3E}},
             "Freight wagon", "Containers, 4 axles");
    addGroup(g, 6290, "Hopper wagon", VType::Hopper, 44, 10, 10, 6,
             {{"grey", 0x8A8E94, 0x9A9084, 0x6A6E74}, {"rust", 0x9C5A34, 0x9A9084, 0x7A4A2A}},
             "Freight wagon", "Bulk goods, self-discharging");
    // Coaches.
    addGroup(g, 20001, "Second-class coach", VType::Coach, 72, 11, 10, 7,
             {{"green", 0x2E6A40, 0xE8D890, 0x4A4A4E}, {"blue and cream", 0x2C4A8A, 0xF0E8C8, 0x505058}, {"red", 0x9C2A22, 0xE0D8C0, 0x4A4A4E},
              {"silver", 0xB8BCC4, 0x2C5AA8, 0x8A8E94}},
             "Passenger coach", "80 seats, 4 axles");
    addGroup(g, 20010, "First-class coach", VType::Coach, 72, 11, 10, 7,
             {{"green", 0x2E6A40, 0xF0D048, 0x4A4A4E}, {"blue and cream", 0x2C4A8A, 0xF0D048, 0x505058}, {"red", 0x9C2A22, 0xF0D048, 0x4A4A4E}},
             "Passenger coach", "54 seats, 4 axles");
    addGroup(g, 20020, "Dining car", VType::Dining, 72, 11, 10, 7,
             {{"burgundy", 0x7A1E2A, 0xF0D048, 0x4A4A4E}, {"blue", 0x1E3C78, 0xF0D048, 0x4A4A4E}},
             "Passenger coach", "Restaurant, 42 seats");
    addGroup(g, 20030, "Baggage car", VType::Box, 64, 11, 10, 7,
             {{"green", 0x2E6A40, 0, 0x4A4A4E}, {"red", 0x9C2A22, 0, 0x4A4A4E}},
             "Passenger coach", "Luggage and parcels");
    // Multiple units.
    addGroup(g, 30100, "Suburban unit", VType::Emu, 80, 12, 10, 8,
             {{"yellow and blue", 0xE8C040, 0x2C5AA8, 0x8A8E94}, {"white and red", 0xE8E8E4, 0xC82820, 0x8A8E94}, {"green", 0x3E9A5A, 0xF0F0F0, 0x7A7E84}},
             "Electric multiple unit", "Motor car, 600 kW");
    addGroup(g, 30110, "Suburban unit trailer", VType::Coach, 80, 11, 10, 8,
             {{"yellow and blue", 0xE8C040, 0x2C5AA8, 0x8A8E94}, {"white and red", 0xE8E8E4, 0xC82820, 0x8A8E94}, {"green", 0x3E9A5A, 0xF0F0F0, 0x7A7E84}},
             "Electric multiple unit", "Trailer car");
    addGroup(g, 30200, "Express unit", VType::Emu, 96, 12, 10, 8,
             {{"white", 0xF0F0EC, 0xC82820, 0xB8BCC4}, {"silver and blue", 0xC4C8D0, 0x1E3C78, 0x9A9EA4}},
             "Electric multiple unit", "High speed, 300 km/h");
    addGroup(g, 30300, "Railcar", VType::Emu, 64, 11, 10, 7,
             {{"red", 0xC8302A, 0xF0E8C8, 0x6A6A70}, {"blue", 0x2C5AA8, 0xF0F0F0, 0x6A6A70}},
             "Diesel railcar", "Branch lines, 2 x 250 kW");
    // Locomotives.
    addGroup(g, 40310, "Mainline diesel", VType::Diesel, 60, 12, 10, 8,
             {{"red", 0xB4302A, 0xF0F0F0, 0x4A4A4E}, {"blue", 0x1E4A9A, 0xF0D048, 0x4A4A4E}, {"green", 0x2E6A40, 0xF0D048, 0x4A4A4E},
              {"orange", 0xE07A1E, 0x2A2A2E, 0x4A4A4E}},
             "Diesel locomotive", "2000 kW, 140 km/h");
    addGroup(g, 40320, "Tank engine", VType::Steam, 48, 13, 10, 8,
             {{"black", 0x242428, 0xB43A2A, 0x1A1A1C}, {"green", 0x2E5A34, 0xB43A2A, 0x1A1A1C}, {"maroon", 0x6A1E22, 0xE0C040, 0x1A1A1C}},
             "Steam locomotive", "Tank engine, 0-6-0");
    addGroup(g, 40321, "Express steam engine", VType::Steam, 64, 13, 10, 8,
             {{"black", 0x242428, 0xB43A2A, 0x1A1A1C}, {"green", 0x2E5A34, 0xE0C040, 0x1A1A1C}, {"blue", 0x1E3C78, 0xE0C040, 0x1A1A1C}},
             "Steam locomotive", "Express, 4-6-2");
    addGroup(g, 40322, "Tender", VType::Tender, 36, 11, 10, 8,
             {{"black", 0x242428, 0xB43A2A, 0x1A1A1C}, {"green", 0x2E5A34, 0xE0C040, 0x1A1A1C}, {"blue", 0x1E3C78, 0xE0C040, 0x1A1A1C}},
             "Steam locomotive", "Tender, 30 t of water");
    addGroup(g, 40510, "Electric locomotive", VType::Electric, 60, 14, 10, 8,
             {{"green", 0x2E6A40, 0xF0F0F0, 0x5A5E64}, {"red", 0xC0302A, 0xF0F0F0, 0x5A5E64}, {"blue", 0x2C5AA8, 0xF0F0F0, 0x5A5E64},
              {"silver", 0xB8BCC4, 0xC82820, 0x6A6E74}},
             "Electric locomotive", "6000 kW, 200 km/h");
    addGroup(g, 40740, "Shunting locomotive", VType::Shunter, 40, 11, 10, 7,
             {{"yellow", 0xE8B41E, 0x2A2A2E, 0x4A4A4E}, {"red", 0xB4302A, 0xF0F0F0, 0x4A4A4E}, {"orange", 0xE07A1E, 0x2A2A2E, 0x4A4A4E}},
             "Diesel locomotive", "Shunting, 500 kW");
    // Trams, buses and a boat.
    addGroup(g, 50010, "Low-floor tram", VType::Tram, 96, 12, 10, 8,
             {{"red and white", 0xC8302A, 0xF0F0F0, 0x8A8E94}, {"yellow", 0xF0C828, 0x3A3A3E, 0x8A8E94}, {"green", 0x3E9A5A, 0xF0F0F0, 0x8A8E94}},
             "Tram", "Articulated, 180 places");
    addGroup(g, 50020, "Classic tram", VType::Tram, 48, 12, 10, 8,
             {{"cream and red", 0xF0E8C8, 0xB43A2A, 0x6A6A70}, {"blue", 0x2C5AA8, 0xF0E8C8, 0x6A6A70}},
             "Tram", "Two axles, 70 places");
    addGroup(g, 51010, "City bus", VType::Bus, 40, 11, 10, 8,
             {{"white and blue", 0xF0F0EC, 0x2C5AA8, 0xC8C8C4}, {"yellow", 0xF0C828, 0x2A2A2E, 0xC8C8C4}, {"red", 0xC8302A, 0xF0F0F0, 0xC8C8C4},
              {"green", 0x3E9A5A, 0xF0F0F0, 0xC8C8C4}},
             "Bus", "12 m, 90 places");
    addGroup(g, 52010, "River boat", VType::Boat, 64, 12, 12, 6,
             {{"white", 0xF0F0EC, 0x1E3C78, 0xC82820}, {"blue", 0x1E3C78, 0xF0F0F0, 0x2A2A2E}},
             "Boat", "Passenger ship, 250 places");
    return g;
  }();
  return groups;
}

}  // namespace mk
