// Vehicle pictures in every direction and state. Every picture is drawn
// from one description of the vehicle with its nose at the right; what
// depends on the direction of travel (head and tail lamps, the raised
// pantograph) follows which end leads, and the standing pictures show what
// a waiting vehicle shows (open doors, lowered pantographs, lamps dimmed,
// steam blowing off). West-facing pictures are the mirror images.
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

// What a picture shows besides the vehicle's shape.
struct Look {
  bool noseLeads = true;  // false: the vehicle is turned round in the train
  bool standing = false;
};

constexpr uint32_t kHeadLamp = 0xF0F0C0, kTailLamp = 0xD02810, kLampOff = 0x8C8C84, kDark = 0x1E1E22;
constexpr uint32_t kSteam = 0xECECEC;

bool hasCab(VType t) {
  return t == VType::Steam || t == VType::Diesel || t == VType::Shunter || t == VType::Electric || t == VType::Emu ||
         t == VType::Tram || t == VType::Bus;
}
// Does this end of the vehicle carry lamps? Multiple-unit motor cars have
// lamps only at the cab (the nose); a tender only at its far end.
bool lampsAt(VType t, bool noseEnd) {
  if (t == VType::Tender) return !noseEnd;
  if (t == VType::Emu) return noseEnd;
  return hasCab(t);
}

// One lamp: a pixel at zoom 1, a round lens above.
void lamp(Canvas& c, double x, double y, double z, uint32_t value) {
  if (z < 2) {
    c.fillRect(std::floor(x), std::floor(y), std::floor(x) + 1, std::floor(y) + 1, value);
  } else {
    c.fillCircle({x * z, y * z}, 0.55 * z, value);
  }
}

// The lamps of both ends (side view, nose at the right): the leading end
// shows the head lamp (dimmed while standing), the trailing end the tail lamp.
void endLamps(Canvas& c, const VehicleDef& d, const Look& k, double z, double xNose, double xRear, double y) {
  auto lampFor = [&](bool leads) {
    return leads ? (k.standing ? kLampOff : pixLamp(0, kHeadLamp)) : pixLamp(1, kTailLamp);
  };
  if (lampsAt(d.type, true)) lamp(c, xNose, y, z, lampFor(k.noseLeads));
  // A tender's far end only shows a head lamp when it leads (tender first).
  if (lampsAt(d.type, false) && (d.type != VType::Tender || !k.noseLeads)) lamp(c, xRear, y, z, lampFor(!k.noseLeads));
}

// A pantograph on the roof at px (left foot) of `top`: raised to the wire
// or folded down.
void pantograph(Canvas& c, double px, double top, double H, double z, bool raised) {
  uint32_t col = 0x303034;
  if (raised) {
    // The head reaches the top of the picture (the contact wire).
    double head = std::max(0.0, H - 13.9);
    c.line({px * z, (top - 0.2) * z}, {(px + 3) * z, (head + 0.3) * z}, 0.35 * z + 0.3, col);
    c.line({(px + 3) * z, (head + 0.3) * z}, {(px + 6) * z, (top - 0.2) * z}, 0.35 * z + 0.3, col);
    c.fillRect((px + 1) * z, head * z, (px + 5) * z, (head + 0.5) * z, col);
  } else {
    c.fillRect((px + 0.5) * z, (top - 1.1) * z, (px + 5.5) * z, (top - 0.5) * z, col);
    c.line({(px + 1) * z, (top - 0.2) * z}, {(px + 5) * z, (top - 0.9) * z}, 0.3 * z + 0.3, col);
  }
}

void steamPuff(Canvas& c, double x, double y, double r, double z) {
  c.fillCircle({x * z, y * z}, r * z + 0.3, kSteam);
  c.fillCircle({(x + r * 0.8) * z, (y - r * 0.6) * z}, r * 0.7 * z + 0.3, 0xF8F8F8);
}

// A hand-brake platform at the rear (left) end of a wagon.
void brakeEnd(Canvas& c, double top, double floorY, double z, uint32_t body) {
  c.fillRect(0.2 * z, (floorY - 1.5) * z, 2.2 * z, (floorY - 1) * z, 0x2A2A2E);
  c.fillRect(0.4 * z, (top + 1) * z, 0.9 * z, (floorY - 1) * z, shade(body, 0.6));
  c.fillCircle({1.2 * z, (top + 0.8) * z}, 0.7 * z + 0.2, 0xC8C8CC);
}

// Side view with the nose at the right, zoom-1 units scaled by z.
void drawSide(Canvas& c, const VehicleDef& d, double z, const Look& k) {
  double L = d.length, H = d.height;
  auto R = [&](double x0, double y0, double x1, double y1, uint32_t col) {
    c.fillRect(x0 * z, y0 * z, x1 * z, y1 * z, col);
  };
  // A wheel: the dark tyre, a bright rim inside it, the wheel centre in
  // the vehicle's colour and the hub with its axle cap.
  auto wheel = [&](double x, double r, uint32_t col) {
    const Pt centre{x * z, (H - r) * z};
    c.fillCircle(centre, r * z, 0x1E1E22);
    if (z >= 2) {
      c.fillCircle(centre, r * 0.8 * z, 0x7A7A80);
      c.fillCircle(centre, r * 0.66 * z, col);
      c.fillCircle(centre, std::max(0.6, r * 0.26 * z), 0x2A2A2E);
      c.fillCircle(centre, std::max(0.35, r * 0.11 * z), 0x9A9AA0);
    } else if (r >= 1.5) {
      c.setPixel(int(std::floor(centre.x)), int(std::floor(centre.y)), 0x6A6A70);  // the hub
    }
  };
  double floorY = H - 2.2;  // underframe line
  uint32_t body = d.body, trim = d.trim, roof = d.roof;
  uint32_t glass = pixWindow(0, 0x3A4A5A);
  // A door: closed in the body's colour, open as a dark doorway with the
  // leaf slid aside.
  auto door = [&](double x0, double y0, double x1, double y1, uint32_t closed) {
    if (!k.standing) {
      R(x0, y0, x1, y1, closed);
      return;
    }
    R(x0, y0, x1, y1, kDark);
    R(x0 + 0.3, y1 - 0.5, x1 - 0.3, y1, pixWindow(1, 0xE8D8A0));  // lit step
    R(x1, y0, x1 + (x1 - x0) * 0.8, y1, shade(closed, 1.15));     // leaf
  };
  switch (d.type) {
    case VType::Steam: {
      R(1, floorY - 1.2, L - 1, floorY, 0x2A2A2E);  // frame
      double boilerTop = H - 9.2, boilerBot = floorY - 2.4;
      double r = (boilerBot - boilerTop) / 2;
      // Boiler: a cylinder seen from the side, with its bands and the smokebox.
      c.fillRect(12 * z, boilerTop * z, (L - 4) * z, boilerBot * z, body);
      c.fillCircle({(L - 4) * z, (boilerTop + r) * z}, r * z, 0x1E1E20);
      c.fillRect((L - 9) * z, boilerTop * z, (L - 4) * z, boilerBot * z, 0x1E1E20);
      c.fillRect(12 * z, (boilerTop + 0.6) * z, (L - 9) * z, (boilerTop + 1.3) * z, shade(body, 1.45));
      for (double x = 18; x < L - 10; x += 8) R(x, boilerTop, x + 0.6, boilerBot, shade(body, 1.25));
      R(12, boilerBot, L - 3, boilerBot + 0.8, trim);  // running board
      R(1, H - 12.5, 13, floorY - 1, body);            // cab
      R(2.5, H - 11.5, 5, H - 8.5, glass);
      R(8, H - 11.5, 11, H - 8.5, glass);
      R(0, H - 13, 14, H - 12.3, roof);
      R(L - 9, H - 12.8, L - 6.5, boilerTop + 0.5, 0x1E1E20);  // chimney
      R(L - 9.5, H - 13.2, L - 6, H - 12.6, 0x1E1E20);
      c.fillEllipse({(L - 19) * z, boilerTop * z}, 1.8 * z, 1.4 * z, shade(body, 1.2));  // dome
      R(15, boilerTop - 1.2, 16.2, boilerTop, 0xC8A040);                                 // safety valve
      R(L - 12, floorY - 3.2, L - 6, floorY - 1.2, 0x3A3A3E);                            // cylinder
      for (double x : {L - 24.0, L - 17.0, L - 10.0}) wheel(x, 2.8, trim);
      c.line({(L - 24) * z, (H - 2.8) * z}, {(L - 10) * z, (H - 2.8) * z}, 0.5 * z + 0.3, 0xB8B8BC);  // coupling rod
      wheel(6, 1.6, trim);
      R(L - 2, floorY - 2, L, floorY - 1, 0x303030);  // buffer beams
      R(0, floorY - 2, 1.5, floorY - 1, 0x303030);
      endLamps(c, d, k, z, L - 1.5, 0.6, boilerBot - 0.5);
      if (k.standing) {
        // Blowing off at the safety valve and the drain cocks.
        steamPuff(c, 15.6, boilerTop - 2.0, 1.3, z);
        steamPuff(c, 17.5, boilerTop - 3.4, 1.0, z);
        steamPuff(c, L - 13, H - 1.4, 1.1, z);
        steamPuff(c, L - 27, H - 1.2, 0.9, z);
      }
      break;
    }
    case VType::Tender: {
      // The nose is the end coupled to the engine: coal there, the water
      // filler at the far end.
      R(1, H - 8.5, L - 1, floorY, body);
      R(1, H - 8.5, L - 1, H - 7.8, shade(body, 1.3));
      c.fillPolygon({{(L * 0.35) * z, (H - 8.5) * z},
                     {(L * 0.5) * z, (H - 10.2) * z},
                     {(L - 3) * z, (H - 10.2) * z},
                     {(L - 1.5) * z, (H - 8.5) * z}},
                    0x1A1A1A);  // coal
      R(1, floorY - 1, L - 1, floorY, 0x2A2A2E);
      R(2.5, H - 9.6, 3.2, floorY - 0.5, shade(body, 0.6));  // ladder at the far end
      if (k.standing) {
        R(5, H - 9.0, 10, H - 8.5, 0x303034);  // filler open, lid raised
        c.line({5 * z, (H - 9) * z}, {6 * z, (H - 11.5) * z}, 0.5 * z + 0.3, 0x303034);
      } else {
        R(5, H - 9.1, 10, H - 8.5, 0x303034);  // filler closed
      }
      for (double x : {5.0, L / 2, L - 5}) wheel(x, 1.8, trim);
      endLamps(c, d, k, z, L - 0.6, 0.6, H - 6.5);
      break;
    }
    case VType::Diesel:
    case VType::Shunter:
    case VType::Electric: {
      bool shunter = d.type == VType::Shunter;
      double top = H - (d.type == VType::Electric ? 10.5 : 10);
      R(1, floorY - 1, L - 1, floorY + 0.4, 0x2A2A2E);
      if (shunter) {
        // Cab at the rear end, the hood towards the nose.
        R(2, top, 12, floorY - 1, body);
        R(3.5, top + 1, 10.5, top + 4, glass);
        door(6, top + 4.5, 8.5, floorY - 1.2, shade(body, 0.85));
        R(12, top + 3.5, L - 2, floorY - 1, body);  // hood
        R(12, top + 3.5, L - 2, top + 4.3, shade(body, 1.3));
        for (double x = 15; x < L - 4; x += 3) R(x, top + 5.5, x + 1.6, floorY - 2, shade(body, 0.75));
        R(L - 8, top + 2, L - 7, top + 3.5, 0x303034);  // exhaust stack
        endLamps(c, d, k, z, L - 1.6, 1.4, floorY - 3);
      } else {
        c.fillPolygon({{1.5 * z, (floorY - 1) * z},
                       {1.5 * z, (top + 2) * z},
                       {4 * z, top * z},
                       {(L - 4) * z, top * z},
                       {(L - 1.5) * z, (top + 2) * z},
                       {(L - 1.5) * z, (floorY - 1) * z}},
                      body);
        R(2, floorY - 3, L - 2, floorY - 2, trim);  // stripe
        R(2.5, top + 1.2, 5.5, top + 4, glass);
        R(L - 5.5, top + 1.2, L - 2.5, top + 4, glass);
        // The machine room between the cabs: louvred grilles, not the
        // windows of a coach.
        for (double x = 9; x < L - 10; x += 5) {
          R(x, top + 1.5, x + 3, top + 4.5, shade(body, 0.7));
          if (z >= 2)
            for (double y = top + 2; y < top + 4.3; y += 0.8) R(x + 0.3, y, x + 2.7, y + 0.3, shade(body, 0.5));
        }
        R(4, top - 0.6, L - 4, top, roof);
        if (d.type == VType::Diesel) {
          // Radiator and exhaust towards the rear end.
          R(7, top - 1.2, 12, top - 0.5, 0x3A3A3E);
          if (k.standing) {
            c.fillCircle({9.5 * z, (top - 2.2) * z}, 0.9 * z + 0.2, 0x9A9A9E);  // idling exhaust
            c.fillCircle({10.8 * z, (top - 3.1) * z}, 0.7 * z + 0.2, 0xB8B8BC);
          }
        } else {
          // Two pantographs: the trailing one is raised; both are lowered
          // while the locomotive stands.
          double pRear = L * 0.18, pNose = L * 0.72 - 6;
          pantograph(c, pRear, top, H, z, !k.standing && k.noseLeads);
          pantograph(c, pNose, top, H, z, !k.standing && !k.noseLeads);
        }
        endLamps(c, d, k, z, L - 2, 2, floorY - 3);
      }
      if (!shunter) {
        for (double x : {6.0, 10.0, L - 10, L - 6}) wheel(x, 1.7, trim);
      } else {
        for (double x : {7.0, L - 7}) wheel(x, 2.0, trim);
      }
      break;
    }
    case VType::Emu:
    case VType::EmuEnd:
    case VType::Coach:
    case VType::Dining:
    case VType::Tram: {
      double top = H - 10.5;
      bool rounded = d.type == VType::Emu || d.type == VType::Tram;
      bool roundedRear = d.type == VType::Tram;
      std::vector<Pt> shape = {{1 * z, (floorY - 0.5) * z},
                               {1 * z, (top + (roundedRear ? 3 : 1)) * z},
                               {(roundedRear ? 4 : 2) * z, top * z},
                               {(L - 4) * z, top * z},
                               {(L - 1) * z, (top + (rounded ? 3 : 1)) * z},
                               {(L - 1) * z, (floorY - 0.5) * z}};
      c.fillPolygon(shape, body);
      R(1.5, floorY - 2.6, L - 1.5, floorY - 1.8, trim);
      R(2, top - 0.7, L - 3, top + 0.2, roof);
      double winTop = top + 1.6, winBot = top + 4.6;
      double step = d.type == VType::Dining ? 6 : 5;
      int n = 0;
      for (double x = 5; x + 3 < L - 5; x += step, ++n) {
        bool isDoor = d.type == VType::Tram ? (n % 4 == 1) : (n % 5 == 4);
        if (isDoor) {
          door(x, winTop - 0.5, x + 2.4, floorY - 1, shade(body, 0.8));
          continue;
        }
        uint32_t win = pixWindow(n % 3, 0x3A4A5A);
        if (n == 0 && d.type != VType::Tram) win = 0xC8CCD0;  // frosted toilet window at the rear end
        if (d.type == VType::Dining && n <= 1) {
          R(x + 0.8, winTop, x + 2.4, winTop + 1.6, pixWindow(2, 0x3A4A5A));  // kitchen: small windows
          continue;
        }
        R(x, winTop, x + 3.2, winBot, win);
      }
      if (rounded) R(L - 3.5, winTop, L - 1.6, winBot, glass);
      if (roundedRear) R(1.6, winTop, 3.5, winBot, glass);
      if (d.type == VType::Tram || d.type == VType::Emu) pantograph(c, L * 0.5, top - 0.4, H, z, true);
      if (d.type == VType::Tram) {
        for (double x : {8.0, L / 2 - 2, L / 2 + 2, L - 8}) wheel(x, 1.3, trim);
      } else {
        for (double x : {6.0, 10.0, L - 10, L - 6}) wheel(x, 1.6, trim);
      }
      if (hasCab(d.type)) endLamps(c, d, k, z, L - 1.6, 1.6, floorY - 3.4);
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
        if (k.standing) {
          // Sliding door open: the load inside, the door pushed aside.
          R(L / 2 - 3, top + 1, L / 2 + 3, floorY - 1.5, 0x24201C);
          R(L / 2 - 2.5, floorY - 4, L / 2 + 0.5, floorY - 1.5, 0xA07A48);
          R(L / 2 + 3, top + 1, L / 2 + 9, floorY - 1.5, shade(body, 0.9));
        } else {
          R(L / 2 - 3, top + 1, L / 2 + 3, floorY - 1.5, shade(body, 0.9));
        }
        R(2, top - 0.7, L - 2, top, roof);
      } else if (d.type == VType::Tank) {
        c.fillEllipse({L / 2 * z, (top + 3.5) * z}, (L / 2 - 2) * z, 3.3 * z, body);
        R(3, top + 1.5, L - 3, top + 2.2, shade(body, 1.35));
        R(L / 2 - 1.5, top - 1, L / 2 + 1.5, top + 0.5, shade(body, 0.8));
        if (k.standing) {
          R(L / 2 - 1.2, top - 1, L / 2 + 1.2, top - 0.4, 0x101012);  // manway open,
          R(L / 2 + 1.5, top - 1, L / 2 + 4.5, top - 0.3, 0x9A9AA0);  // its lid laid back
        } else {
          R(L / 2 - 1.8, top - 1.5, L / 2 + 1.8, top - 0.9, shade(body, 0.6));
        }
        R(3.5, top, 4.1, floorY - 1, 0x5A5A60);  // ladder at the rear end
        R(3.2, top + 2.5, 4.4, top + 2.9, 0x5A5A60);
      } else if (d.type == VType::Open) {
        R(2, top + 3, L - 2, floorY - 1, body);
        c.fillEllipse({L / 2 * z, (top + 3) * z}, (L / 2 - 3) * z, 1.6 * z, trim);  // load
        for (double x = 5; x < L - 4; x += 6) R(x, top + 3, x + 0.5, floorY - 1, shade(body, 0.75));
        if (k.standing) {
          R(L / 2 - 4, top + 3, L / 2 + 4, floorY - 1, trim);  // side flap down: the load shows
          R(L / 2 - 4, floorY - 1, L / 2 + 4, floorY + 0.8, shade(body, 0.85));
        }
      } else if (d.type == VType::Flat) {
        R(2, floorY - 2, L - 2, floorY - 1, body);
        R(4, top, L - 4, floorY - 2, trim);  // container
        for (double x = 6; x < L - 5; x += 2) R(x, top + 0.5, x + 0.4, floorY - 2.5, shade(trim, 0.8));
        if (k.standing) {
          R(L - 9, top + 1, L - 5, floorY - 2.5, 0x24201C);  // side door open
          R(L - 4, top + 0.5, L - 3.3, floorY - 2.5, shade(trim, 1.1));
        }
      } else {
        c.fillPolygon(
            {{2 * z, top * z}, {(L - 2) * z, top * z}, {(L - 6) * z, (floorY - 1) * z}, {6 * z, (floorY - 1) * z}},
            body);
        R(2, top, L - 2, top + 1, shade(body, 1.25));
        if (k.standing) {
          // Discharge doors open, the load running out.
          for (double x : {L / 2 - 5, L / 2 + 2}) {
            R(x, floorY - 1, x + 3, floorY, 0x3A3A3E);
            c.fillPolygon({{(x + 0.5) * z, floorY * z},
                           {(x + 2.5) * z, floorY * z},
                           {(x + 3.2) * z, H * z},
                           {(x - 0.2) * z, H * z}},
                          trim);
          }
        }
      }
      if (d.type != VType::Tank && d.type != VType::Hopper) brakeEnd(c, top, floorY, z, body);
      if (d.type == VType::Hopper) R(1, top - 1.5, 3, top, 0x5A5A60);  // brake platform rail
      for (double x : {5.0, 9.0, L - 9, L - 5}) wheel(x, 1.5, 0x5A5A60);
      break;
    }
    case VType::Bus: {
      double top = H - 10.5;
      c.fillPolygon({{1 * z, (H - 1.5) * z},
                     {1 * z, (top + 1) * z},
                     {2.5 * z, top * z},
                     {(L - 2) * z, top * z},
                     {(L - 1) * z, (top + 1.5) * z},
                     {(L - 1) * z, (H - 1.5) * z}},
                    body);
      R(1.5, H - 4, L - 1.5, H - 3.2, trim);
      for (double x = 3; x < L - 5; x += 4.5) R(x, top + 1.5, x + 3.4, top + 4.5, pixWindow(1, 0x3A4A5A));
      R(L - 3.5, top + 1.5, L - 1.3, H - 4.5, glass);
      door(L - 7.5, top + 1.5, L - 4.5, H - 1.8, 0x4A5A6A);  // front door
      door(L / 2 - 2, top + 1.5, L / 2 + 1, H - 1.8, 0x4A5A6A);
      R(2, H - 7, 4, H - 5, shade(body, 0.7));  // engine grille at the rear
      for (double x : {6.0, L - 10}) wheel(x, 1.8, 0x8A8A90);
      endLamps(c, d, k, z, L - 1.3, 1.3, H - 2.8);
      break;
    }
    case VType::Boat: {
      c.fillPolygon({{0, (H - 4) * z}, {L * z, (H - 4) * z}, {(L - 6) * z, H * z}, {4 * z, H * z}}, body);
      R(1, H - 4.6, L - 1, H - 4, trim);
      R(L * 0.25, H - 9, L * 0.7, H - 4, 0xF0ECE0);
      for (double x = L * 0.28; x < L * 0.66; x += 4) R(x, H - 8, x + 2.5, H - 6, pixWindow(2, 0x3A4A5A));
      R(L * 0.55, H - 12, L * 0.6, H - 9, roof);      // funnel
      R(L * 0.66, H - 11, L * 0.7, H - 9, 0xE8E8E8);  // bridge wing towards the bow
      R(2, H - 7.5, 2.4, H - 4.6, 0x3A3A3E);          // flag staff at the stern
      R(2.4, H - 7.5, 4.4, H - 6.3, trim);
      // Navigation lamps: white at the leading end.
      lamp(c, k.noseLeads ? L - 2 : 2, H - 5.2, z, k.standing ? kLampOff : pixLamp(0, kHeadLamp));
      if (k.standing) {
        // Moored: lines from bow and stern, the gangway out.
        c.line({1 * z, (H - 4.3) * z}, {0, (H - 0.5) * z}, 0.3 * z + 0.3, 0xC8B890);
        c.line({(L - 1) * z, (H - 4.3) * z}, {L * z, (H - 0.5) * z}, 0.3 * z + 0.3, 0xC8B890);
        R(L * 0.3, H - 4.4, L * 0.3 + 5, H - 3.8, 0x8A6A46);
      }
      break;
    }
  }
}

// A heap of lumps (coal, ballast, ore) over a rectangle: a base colour
// with darker and lighter lumps at fixed places, so every picture of the
// same vehicle shows the same heap.
void lumps(Canvas& c, double z, double x0, double y0, double x1, double y1, uint32_t base, uint32_t seed) {
  c.fillRect(x0 * z, y0 * z, x1 * z, y1 * z, base);
  const double step = z >= 4 ? 0.5 : z >= 2 ? 0.5 : 1.0;
  uint32_t h = seed * 2654435761u + 7u;
  for (double y = y0; y < y1 - 0.01; y += step)
    for (double x = x0; x < x1 - 0.01; x += step) {
      h = h * 1103515245u + 12345u;
      const uint32_t k = (h >> 16) % 7;
      if (k > 2) continue;
      const uint32_t col = shade(base, k == 0 ? 0.55 : k == 1 ? 1.35 : 0.8);
      c.fillRect(x * z, y * z, std::min(x + step, x1) * z, std::min(y + step, y1) * z, col);
    }
}

// A pantograph seen from above at row y: raised, its frame spread out to
// the wide contact bow; lowered, folded flat on its base.
void pantographTop(Canvas& c, double W, double y, double z, bool raised) {
  const uint32_t frame = 0x2E2E32, bow = 0x4A4A50, base = 0x5A5A60;
  c.fillRect((W / 2 - 1.6) * z, (y - 0.6) * z, (W / 2 + 1.6) * z, (y + 0.6) * z, base);  // base frame
  if (raised) {
    c.line({(W / 2 - 1.4) * z, (y - 1.8) * z}, {(W / 2 + 1.4) * z, (y + 1.8) * z}, 0.3 * z + 0.2, frame);
    c.line({(W / 2 + 1.4) * z, (y - 1.8) * z}, {(W / 2 - 1.4) * z, (y + 1.8) * z}, 0.3 * z + 0.2, frame);
    c.fillRect(0.2 * z, (y - 0.35) * z, (W - 0.2) * z, (y + 0.35) * z, bow);  // the contact bow across
    c.fillRect(0.2 * z, (y - 0.35) * z, 0.7 * z, (y + 0.35) * z, frame);      // horns
    c.fillRect((W - 0.7) * z, (y - 0.35) * z, (W - 0.2) * z, (y + 0.35) * z, frame);
  } else {
    c.fillRect((W / 2 - 2.4) * z, (y - 0.3) * z, (W / 2 + 2.4) * z, (y + 0.3) * z, bow);
    c.line({(W / 2 - 1.2) * z, (y - 1.2) * z}, {(W / 2 + 1.2) * z, (y + 1.2) * z}, 0.25 * z + 0.2, frame);
  }
  // Insulators at the corners of the base.
  for (double dx : {-1.6, 1.6})
    for (double dy : {-0.6, 0.6}) c.fillCircle({(W / 2 + dx) * z, (y + dy) * z}, 0.3 * z + 0.15, 0xC8C4B8);
}

// Round roof vents along the middle of a roof, from row y0 to y1.
void roofVents(Canvas& c, double W, double y0, double y1, double every, double z, uint32_t roof) {
  for (double y = y0; y <= y1; y += every) {
    c.fillCircle({W / 2 * z, y * z}, 0.55 * z + 0.1, shade(roof, 0.55));
    if (z >= 2) c.fillCircle({(W / 2 - 0.12) * z, (y - 0.12) * z}, 0.25 * z, shade(roof, 1.3));
  }
}

// Top view: width columns, length/2 rows, the nose at the top. Only the
// pantographs depend on which end leads.
void drawTop(Canvas& c, const VehicleDef& d, double z, bool noseLeads) {
  double W = d.width, Lh = d.length / 2.0;
  auto R = [&](double x0, double y0, double x1, double y1, uint32_t col) {
    c.fillRect(x0 * z, y0 * z, x1 * z, y1 * z, col);
  };
  uint32_t roof = d.type == VType::Boat ? d.body : d.roof;
  if (d.type == VType::Boat) {
    c.fillPolygon({{W / 2 * z, 0}, {W * z, 3 * z}, {W * z, Lh * z}, {0, Lh * z}, {0, 3 * z}}, d.body);
    R(W * 0.2, Lh * 0.3, W * 0.8, Lh * 0.7, 0xF0ECE0);
    R(W * 0.4, Lh * 0.4, W * 0.6, Lh * 0.45, d.roof);   // funnel
    R(W * 0.45, Lh - 1.5, W * 0.55, Lh - 0.5, d.trim);  // flag at the stern
    return;
  }
  // The body's outline, its sides lit from the left, and the roof with its
  // gutters along both sides.
  R(0.5, 0.3, W - 0.5, Lh - 0.3, shade(d.body, 0.7));
  R(0.8, 0.5, W - 0.8, Lh - 0.5, roof);
  R(0.8, 0.5, 1.6, Lh - 0.5, shade(roof, 1.18));
  R(W - 1.6, 0.5, W - 0.8, Lh - 0.5, shade(roof, 0.8));
  auto gutters = [&](double y0, double y1) {
    R(1.9, y0, 2.2, y1, shade(roof, 0.72));
    R(W - 2.2, y0, W - 1.9, y1, shade(roof, 0.72));
  };
  // Seams across the roof every `every` rows.
  auto seams = [&](double y0, double y1, double every, double f) {
    for (double y = y0; y < y1; y += every) R(1.0, y, W - 1.0, y + 0.3, shade(roof, f));
  };
  switch (d.type) {
    case VType::Steam: {
      // Boiler from above: the barrel lit along its top, chimney and domes
      // towards the nose, the cab roof at the rear.
      const double cab = Lh - 6;
      R(1.5, 0.5, W - 1.5, cab, shade(d.body, 0.8));
      R(2.5, 0.5, W - 2.5, cab, d.body);
      R(W / 2 - 0.6, 0.5, W / 2 + 0.6, cab, shade(d.body, 1.35));  // highlight along the barrel
      c.fillCircle({W / 2 * z, 3 * z}, 1.2 * z, 0x1E1E20);         // chimney
      if (z >= 2) c.fillCircle({W / 2 * z, 3 * z}, 0.7 * z, 0x0A0A0C);
      c.fillCircle({W / 2 * z, cab * 0.45 * z}, 1.1 * z, shade(d.body, 1.2));  // steam dome
      c.fillCircle({W / 2 * z, cab * 0.7 * z}, 0.9 * z, d.trim);               // sand dome
      R(1.0, cab, W - 1.0, Lh - 0.5, roof);                                    // cab roof
      R(1.0, cab, W - 1.0, cab + 0.4, shade(roof, 0.6));
      R(W / 2 - 1.0, cab + 1.5, W / 2 + 1.0, cab + 3.0, shade(roof, 0.75));  // roof vent
      break;
    }
    case VType::Tender:
      R(1.2, 0.6, W - 1.2, Lh - 0.6, shade(d.body, 0.85));                                     // the bunker's walls
      lumps(c, z, 1.8, 1.0, W - 1.8, Lh * 0.6, 0x24242A, d.group * 16 + uint32_t(d.variant));  // coal
      R(1.8, Lh * 0.6, W - 1.8, Lh - 1.0, shade(d.body, 0.95));                                // water tank top
      c.fillCircle({W / 2 * z, (Lh - 3) * z}, 1.0 * z, 0x303034);                              // water filler
      if (z >= 2) c.fillCircle({W / 2 * z, (Lh - 3) * z}, 0.5 * z, 0x505056);
      break;
    case VType::Open:
    case VType::Hopper: {
      // Open at the top: the walls, and the load heaped inside.
      R(0.8, 0.5, W - 0.8, Lh - 0.5, shade(d.body, 0.8));
      const uint32_t load = d.trim;
      lumps(c, z, 1.5, 1.2, W - 1.5, Lh - 1.2, load, d.group * 16 + uint32_t(d.variant));
      // The heap's ridge along the middle catches the light.
      R(W / 2 - 0.5, 2.0, W / 2 + 0.5, Lh - 2.0, shade(load, 1.2));
      for (double y = 6; y < Lh - 2; y += 6) R(0.8, y, W - 0.8, y + 0.4, shade(d.body, 0.65));  // wall stakes
      if (d.type == VType::Open) R(1, Lh - 1.2, W - 1, Lh - 0.3, 0x5A5A60);  // brake platform at the rear
      break;
    }
    case VType::Tank: {
      // A cylinder from above: dark along the sides, lit along the top,
      // with the manway dome and the walkway round it.
      R(1.5, 0.5, W - 1.5, Lh - 0.5, shade(d.body, 0.75));
      R(2.5, 0.5, W - 2.5, Lh - 0.5, d.body);
      R(W / 2 - 0.8, 0.5, W / 2 + 0.8, Lh - 0.5, shade(d.body, 1.3));
      R(W / 2 - 2.2, Lh / 2 - 2.2, W / 2 + 2.2, Lh / 2 + 2.2, 0x5A5A60);   // walkway
      c.fillCircle({W / 2 * z, Lh / 2 * z}, 1.4 * z, shade(d.body, 0.7));  // manway
      c.fillCircle({W / 2 * z, Lh / 2 * z}, 0.8 * z, shade(d.body, 1.1));
      break;
    }
    case VType::Box:
      seams(2.5, Lh - 1.5, 2.5, 0.82);
      R(W / 2 - 1.2, Lh / 2 - 1.5, W / 2 + 1.2, Lh / 2 + 1.5, shade(roof, 0.7));  // roof hatch
      R(1, Lh - 1.2, W - 1, Lh - 0.3, 0x5A5A60);
      break;
    case VType::Flat: {
      // The flat's deck shows at both ends; the container from above: its
      // roof with ribs across and corner castings.
      R(0.5, 0.3, W - 0.5, Lh - 0.3, 0x4A4A50);
      const double c0 = 1.5, c1 = Lh - 1.5;
      R(1, c0, W - 1, c1, d.trim);
      R(1, c0, W - 1, c0 + 0.5, shade(d.trim, 1.25));
      for (double y = c0 + 1.5; y < c1 - 0.5; y += 1.5) R(1.3, y, W - 1.3, y + 0.35, shade(d.trim, 0.78));
      for (double cy : {c0, c1 - 0.8})
        for (double cx : {1.0, W - 1.8}) R(cx, cy, cx + 0.8, cy + 0.8, 0x3A3A3E);
      break;
    }
    case VType::Shunter: {
      // A long hood with its exhaust and grilles, the cab at the rear.
      R(2, 0.6, W - 2, Lh - 6, shade(d.body, 0.95));
      R(W / 2 - 0.4, 0.6, W / 2 + 0.4, Lh - 6, shade(d.body, 1.2));
      R(W / 2 - 0.7, 3, W / 2 + 0.7, 4.4, 0x202024);                                              // exhaust stack
      for (double y = 6; y < Lh - 8; y += 1.2) R(2.6, y, W - 2.6, y + 0.4, shade(d.body, 0.65));  // grille
      R(1, Lh - 6, W - 1, Lh - 0.5, shade(roof, 0.85));                                           // cab roof
      R(1, Lh - 6, W - 1, Lh - 5.6, shade(roof, 0.6));
      break;
    }
    case VType::Electric: {
      gutters(1.5, Lh - 1.5);
      // Roof equipment between the pantographs: the main breaker and the
      // roof line joining the two.
      double L = d.length;
      double rows[2] = {(L - (L * 0.18 + 3)) / 2, (L - (L * 0.72 - 3)) / 2};  // rear, nose
      R(W / 2 - 0.25, std::min(rows[0], rows[1]), W / 2 + 0.25, std::max(rows[0], rows[1]), 0xB0A890);
      R(W / 2 - 1.0, Lh / 2 - 0.8, W / 2 + 1.0, Lh / 2 + 0.8, 0x505058);  // breaker
      c.fillCircle({W / 2 * z, Lh / 2 * z}, 0.4 * z + 0.1, 0xC8C4B8);
      seams(1.2, 2.0, 10, 0.7);  // the cab roofs' edges
      R(1.0, Lh - 2.0, W - 1.0, Lh - 1.7, shade(roof, 0.7));
      bool raised[2] = {noseLeads, !noseLeads};
      for (int i = 0; i < 2; ++i) pantographTop(c, W, rows[i], z, raised[i]);
      break;
    }
    case VType::Diesel: {
      gutters(1.5, Lh - 1.5);
      // Cooling fans and the radiator at the rear, the exhaust in the middle.
      for (double y : {Lh - 7.5, Lh - 4.5}) {
        c.fillCircle({W / 2 * z, y * z}, 1.3 * z, 0x2A2A2E);
        if (z >= 2) {
          c.line({(W / 2 - 1.1) * z, y * z}, {(W / 2 + 1.1) * z, y * z}, 0.2 * z + 0.1, 0x5A5A60);
          c.line({W / 2 * z, (y - 1.1) * z}, {W / 2 * z, (y + 1.1) * z}, 0.2 * z + 0.1, 0x5A5A60);
        }
      }
      R(W / 2 - 0.6, Lh / 2 - 1.0, W / 2 + 0.6, Lh / 2 + 0.4, 0x202024);  // exhaust
      R(1.0, 1.8, W - 1.0, 2.1, shade(roof, 0.7));
      R(1.0, Lh - 2.1, W - 1.0, Lh - 1.8, shade(roof, 0.7));
      break;
    }
    case VType::Emu:
    case VType::EmuEnd:
    case VType::Tram: {
      gutters(1.5, Lh - 1.0);
      if (d.type != VType::EmuEnd) R(1.5, 0.4, W - 1.5, 1.4, pixWindow(0, 0x3A4A5A));  // cab windscreen at the nose
      roofVents(c, W, 6, Lh - 3, 7, z, roof);
      if (d.type != VType::EmuEnd) {
        // The pantograph, raised while running.
        pantographTop(c, W, Lh / 2, z, true);
        R(W / 2 - 1.5, Lh / 2 + 3, W / 2 + 1.5, Lh / 2 + 6, 0x505058);  // roof equipment box
      }
      break;
    }
    case VType::Coach:
    case VType::Dining:
      gutters(1.0, Lh - 1.0);
      seams(0.8, 1.2, 10, 0.7);
      R(1.0, Lh - 1.2, W - 1.0, Lh - 0.9, shade(roof, 0.7));
      roofVents(c, W, 4, Lh - 3, 5, z, roof);
      if (d.type == VType::Dining) {
        R(W / 2 + 1.2, Lh - 8, W / 2 + 2.6, Lh - 6.6, 0x2A2A2E);  // kitchen chimney
        R(W / 2 + 1.4, Lh - 7.8, W / 2 + 2.4, Lh - 6.8, 0x101012);
      }
      break;
    case VType::Bus:
      R(1.5, 0.4, W - 1.5, 1.6, pixWindow(0, 0x3A4A5A));       // windscreen
      R(2, Lh / 2 - 3, W - 2, Lh / 2 + 1, shade(roof, 0.85));  // air conditioning unit
      R(2.3, Lh / 2 - 2.7, W - 2.3, Lh / 2 + 0.7, shade(roof, 1.1));
      R(W / 2 - 1.0, 4, W / 2 + 1.0, 5.5, shade(roof, 0.6));  // roof hatch
      R(2, Lh - 3.5, W - 2, Lh - 1, shade(roof, 0.8));        // engine cover
      for (double y = Lh - 3.2; y < Lh - 1.2; y += 0.8) R(2.4, y, W - 2.4, y + 0.3, shade(roof, 0.6));
      break;
    default: break;
  }
}

// End view (width columns, end depth rows) of the nose end or the rear end;
// lamps of a leading end are head lamps, of a trailing end tail lamps.
void drawEnd(Canvas& c, const VehicleDef& d, double z, bool noseEnd, bool leading) {
  double W = d.width, D = d.depth;
  auto R = [&](double x0, double y0, double x1, double y1, uint32_t col) {
    c.fillRect(x0 * z, y0 * z, x1 * z, y1 * z, col);
  };
  VType t = d.type;
  const double frameY = D - 1.3;  // the buffer beam's top
  // The end wall, the roof's curve above it, and the buffer beam with its
  // buffers and the coupling below.
  R(0.6, 0.5, W - 0.6, frameY, d.body);
  R(0.6, 0.5, 1.0, frameY, shade(d.body, 1.15));
  R(W - 1.0, 0.5, W - 0.6, frameY, shade(d.body, 0.8));
  if (t != VType::Open && t != VType::Hopper && t != VType::Flat) {
    R(1.2, 0, W - 1.2, 0.5, d.roof);
    R(0.6, 0.3, W - 0.6, 0.8, d.roof);
  }
  const uint32_t beam = t == VType::Steam || t == VType::Tender ? 0xA02018 : 0x2A2A2E;
  R(0.3, frameY, W - 0.3, D - 0.4, beam);
  for (double bx : {1.4, W - 1.4}) {
    c.fillCircle({bx * z, (D - 0.85) * z}, 0.65 * z + 0.1, 0x3A3A3E);  // buffer head
    if (z >= 2) c.fillCircle({(bx - 0.15) * z, (D - 1.0) * z}, 0.25 * z, 0x8A8A90);
  }
  R(W / 2 - 0.35, D - 1.1, W / 2 + 0.35, D, 0x1E1E22);  // coupling
  bool cabEnd =
      hasCab(t) && (noseEnd || t != VType::Emu) && !(t == VType::Shunter && noseEnd) && !(t == VType::Steam && noseEnd);
  const uint32_t glass = pixWindow(0, 0x3A4A5A);
  if (t == VType::Steam && noseEnd) {
    // The smokebox with its round door and the handles.
    c.fillCircle({W / 2 * z, (frameY / 2 + 0.2) * z}, std::min(W, frameY) * 0.45 * z, 0x2A2A2E);
    c.fillCircle({W / 2 * z, (frameY / 2 + 0.2) * z}, std::min(W, frameY) * 0.33 * z, 0x1A1A1C);
    R(W / 2 - 0.15, frameY / 2 - 0.1, W / 2 + 0.15, frameY / 2 + 0.5, 0x9A9AA0);
    R(W / 2 - 0.25, 0, W / 2 + 0.25, 0.6, 0x1E1E20);  // chimney above
  } else if (t == VType::Shunter && noseEnd) {
    // The hood front with its radiator grille; the cab behind it.
    R(0.6, 0.3, W - 0.6, 1.4, glass);
    R(2, 1.6, W - 2, frameY - 0.3, shade(d.body, 0.75));
    for (double y = 2.0; y < frameY - 0.5; y += 0.8) R(2.3, y, W - 2.3, y + 0.3, shade(d.body, 0.5));
  } else if (cabEnd && D >= 3) {
    // Two windscreen panes with the pillar between them.
    const double y1 = std::min(frameY - 1.0, 3.0);
    R(1.4, 1.1, W / 2 - 0.25, y1, glass);
    R(W / 2 + 0.25, 1.1, W - 1.4, y1, glass);
    if (z >= 2) R(1.4, y1, W - 1.4, y1 + 0.3, shade(d.body, 0.7));                 // wiper rail
    if (t == VType::Tram || t == VType::Bus) R(2.5, 0.5, W - 2.5, 1.0, 0x101012);  // destination display
  } else if (t == VType::Coach || t == VType::Dining || t == VType::Emu || t == VType::EmuEnd) {
    // The gangway: bellows round a door with its window.
    R(W / 2 - 1.9, 0.9, W / 2 + 1.9, frameY, 0x2E2E30);
    R(W / 2 - 1.3, 1.1, W / 2 + 1.3, frameY, shade(d.body, 0.75));
    R(W / 2 - 0.9, 1.5, W / 2 + 0.9, std::min(frameY - 1.0, 3.2), glass);
    if (z >= 2) R(W / 2 + 0.6, frameY * 0.6, W / 2 + 1.0, frameY * 0.6 + 0.3, 0xC8C8CC);  // handle
  } else if (t == VType::Tender) {
    if (noseEnd) {
      lumps(c, z, 1.2, 0.2, W - 1.2, 1.8, 0x24242A, d.group);               // coal towards the engine
      R(W / 2 - 1.0, 2.0, W / 2 + 1.0, frameY - 0.3, shade(d.body, 0.65));  // coal door
    } else {
      R(W / 2 - 0.4, 0.8, W / 2 - 0.25, frameY, 0xC8C8CC);  // ladder
      R(W / 2 + 0.25, 0.8, W / 2 + 0.4, frameY, 0xC8C8CC);
      for (double y = 1.2; y < frameY; y += 0.8) R(W / 2 - 0.4, y, W / 2 + 0.4, y + 0.2, 0xC8C8CC);
    }
  } else if (t == VType::Flat) {
    // The container's end: solid at the front, its doors with the locking
    // bars at the rear.
    R(1, 0, W - 1, frameY - 0.2, d.trim);
    if (!noseEnd) {
      R(W / 2 - 0.1, 0.3, W / 2 + 0.1, frameY - 0.5, shade(d.trim, 0.55));
      for (double bx : {2.2, W / 2 - 1.2, W / 2 + 1.2, W - 2.2}) R(bx - 0.12, 0.3, bx + 0.12, frameY - 0.5, 0x6A6A70);
    } else {
      for (double bx = 2.0; bx < W - 1.5; bx += 1.5) R(bx, 0.3, bx + 0.3, frameY - 0.5, shade(d.trim, 0.8));
    }
  } else if (t == VType::Tank) {
    // The tank's round end over the frame.
    R(0.6, 0.5, W - 0.6, frameY, 0x2A2A2E);
    c.fillCircle({W / 2 * z, (frameY / 2 + 0.2) * z}, std::min(W / 2 - 0.6, frameY / 2) * z, d.body);
    c.fillCircle({(W / 2 - 0.6) * z, (frameY / 2 - 0.3) * z}, std::min(W, frameY) * 0.15 * z, shade(d.body, 1.3));
  } else if (t == VType::Box || t == VType::Open || t == VType::Hopper) {
    // Ribs up the end wall; open wagons show their load above it.
    for (double bx = 2.5; bx < W - 2; bx += 2.5) R(bx, 0.6, bx + 0.35, frameY, shade(d.body, 0.7));
    if (t != VType::Box) lumps(c, z, 1.0, 0, W - 1.0, 1.0, d.trim, d.group + 1);
    if (!noseEnd) c.fillCircle({1.8 * z, 1.8 * z}, 0.7 * z + 0.2, 0xC8C8CC);  // hand-brake wheel
  }
  if (lampsAt(t, noseEnd) && (t != VType::Tender || leading)) {
    uint32_t v = leading ? pixLamp(0, kHeadLamp) : pixLamp(1, kTailLamp);
    lamp(c, 1.6, frameY - 0.7, z, v);
    lamp(c, W - 1.6, frameY - 0.7, z, v);
    // A third head lamp up top on locomotives and cab cars.
    if (leading && hasCab(t) && t != VType::Bus) lamp(c, W / 2, 0.6, z, v);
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
  // Every variant carries all sets: end views for the second direction,
  // the turned-round set and both pairs of standing side views.
  v.pictureFlags = velk::kPicFlagPacked | velk::kPicFlagEndSecond | velk::kPicFlagTurnedSet | velk::kPicFlagStandA |
                   velk::kPicFlagStandB;
  // Vehicles that can drive a train (variant flag 0x10): locomotives, motor
  // and cab cars of units, trams, buses and boats.
  switch (d.type) {
    case VType::Steam:
    case VType::Diesel:
    case VType::Shunter:
    case VType::Electric:
    case VType::Emu:
    case VType::EmuEnd:
    case VType::Tram:
    case VType::Bus:
    case VType::Boat: v.pictureFlags |= velk::kPicFlagProp10; break;
    default: break;
  }
  v.smoke.fill({});
  if (d.type == VType::Steam) v.smoke[0] = {int16_t(8), uint8_t(std::min(13, d.height - 1)), int16_t(3)};
  if (d.type == VType::Boat) v.smoke[0] = {int16_t(d.length * 0.4), uint8_t(std::min(13, d.height - 1)), int16_t(2)};
  int L = d.length * zoom, H = d.height * zoom, W = d.width * zoom, D = d.depth * zoom;
  auto side = [&](bool noseLeads, bool standing) {
    Canvas c(L, H);
    drawSide(c, d, zoom, {noseLeads, standing});
    return c.pixels();
  };
  auto top = [&](bool noseLeads) {
    Canvas c(W, L / 2);
    drawTop(c, d, zoom, noseLeads);
    return c.pixels();
  };
  auto end = [&](bool noseEnd, bool leading) {
    Canvas c(W, D);
    drawEnd(c, d, zoom, noseEnd, leading);
    return c.pixels();
  };
  auto hm = [&](const std::vector<uint32_t>& p) { return mirror(p, L, H, true); };
  auto vm = [&](const std::vector<uint32_t>& p) { return mirror(p, W, L / 2, false); };
  // The nose at the right is the picture of a vehicle facing east, or of a
  // turned-round one travelling west; the mirror images serve the others.
  auto run = side(true, false), runTurned = side(false, false);
  auto stand = side(true, true), standTurned = side(false, true);
  auto topLead = top(true), topTurned = top(false);
  std::vector<std::vector<uint32_t>> slots(16);
  slots[0] = run;                // facing east
  slots[1] = hm(run);            // facing west
  slots[2] = topLead;            // travel north, nose at the top
  slots[3] = end(false, false);  // travel north: the rear end is seen, trailing
  slots[4] = vm(topLead);        // travel south, nose at the bottom
  slots[5] = end(true, true);    // travel south: the nose is seen, leading
  slots[6] = end(true, false);   // turned round, north: the nose trails
  slots[7] = end(false, true);   // turned round, south: the rear end leads
  slots[8] = runTurned;          // turned round, travelling west
  slots[9] = hm(runTurned);      // turned round, travelling east
  slots[10] = vm(topTurned);     // turned round, north: nose at the bottom
  slots[11] = topTurned;         // turned round, south: nose at the top
  slots[12] = stand;             // standing, facing east
  slots[13] = standTurned;       // standing turned round, west
  slots[14] = hm(stand);         // standing, facing west
  slots[15] = hm(standTurned);   // standing turned round, east
  auto& block = v.at(zoom).block;
  block.clear();
  for (auto& s : velk::storedSlots(v.pictureFlags, L, H, W, D))
    block.insert(block.end(), slots[s.slot].begin(), slots[s.slot].end());
  velk::assignSlots(v.at(zoom), v.pictureFlags, L, H, W, D);
}

namespace {

struct Livery {
  const char* name;
  uint32_t body, trim, roof;
};

void addGroup(std::vector<GroupDef>& out, uint32_t group, const std::string& name, VType type, int L, int H, int W,
              int D, std::vector<Livery> liveries, const std::string& category, const std::string& data) {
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
             {{"brown", 0x8C4A2A, 0x5A5A60, 0x6E6E72},
              {"grey", 0x7A7E84, 0x5A5A60, 0x5E6066},
              {"blue", 0x2C5AA8, 0x5A5A60, 0x6E6E72}},
             "Freight wagon", "Covered goods, 2 axles");
    addGroup(g, 6260, "Tank wagon", VType::Tank, 40, 10, 10, 6,
             {{"black", 0x2A2A2E, 0, 0x2A2A2E}, {"white", 0xE0E0DC, 0, 0xC8C8C4}, {"green", 0x2E7A4A, 0, 0x2E6A40}},
             "Freight wagon", "Liquids, 2 axles");
    addGroup(g, 6270, "Open wagon", VType::Open, 44, 9, 10, 5,
             {{"brown with coal", 0x7A4A2A, 0x1E1E1E, 0x5A3A22},
              {"grey with gravel", 0x74787E, 0x9A9084, 0x5E6066},
              {"green with timber", 0x3E6A3A, 0x8C6A46, 0x3E5A3A}},
             "Freight wagon", "Bulk goods, 4 axles");
    addGroup(g, 6280, "Container flat", VType::Flat, 56, 10, 10, 6,
             {{"red box", 0x3A3A3E, 0xB43A2A, 0x3A3A3E},
              {"blue box", 0x3A3A3E, 0x2C5AA8, 0x3A3A3E},
              {"yellow box", 0x3A3A3E, 0xE8B41E, 0x3A3A3E}},
             "Freight wagon", "Containers, 4 axles");
    addGroup(g, 6290, "Hopper wagon", VType::Hopper, 44, 10, 10, 6,
             {{"grey", 0x8A8E94, 0x9A9084, 0x6A6E74}, {"rust", 0x9C5A34, 0x9A9084, 0x7A4A2A}}, "Freight wagon",
             "Bulk goods, self-discharging");
    // Coaches.
    addGroup(g, 20001, "Second-class coach", VType::Coach, 72, 11, 10, 7,
             {{"green", 0x2E6A40, 0xE8D890, 0x4A4A4E},
              {"blue and cream", 0x2C4A8A, 0xF0E8C8, 0x505058},
              {"red", 0x9C2A22, 0xE0D8C0, 0x4A4A4E},
              {"silver", 0xB8BCC4, 0x2C5AA8, 0x8A8E94}},
             "Passenger coach", "80 seats, 4 axles");
    addGroup(g, 20010, "First-class coach", VType::Coach, 72, 11, 10, 7,
             {{"green", 0x2E6A40, 0xF0D048, 0x4A4A4E},
              {"blue and cream", 0x2C4A8A, 0xF0D048, 0x505058},
              {"red", 0x9C2A22, 0xF0D048, 0x4A4A4E}},
             "Passenger coach", "54 seats, 4 axles");
    addGroup(g, 20020, "Dining car", VType::Dining, 72, 11, 10, 7,
             {{"burgundy", 0x7A1E2A, 0xF0D048, 0x4A4A4E}, {"blue", 0x1E3C78, 0xF0D048, 0x4A4A4E}}, "Passenger coach",
             "Restaurant, 42 seats");
    addGroup(g, 20030, "Baggage car", VType::Box, 64, 11, 10, 7,
             {{"green", 0x2E6A40, 0, 0x4A4A4E}, {"red", 0x9C2A22, 0, 0x4A4A4E}}, "Passenger coach",
             "Luggage and parcels");
    // Multiple units.
    addGroup(g, 30100, "Suburban unit", VType::Emu, 80, 12, 10, 8,
             {{"yellow and blue", 0xE8C040, 0x2C5AA8, 0x8A8E94},
              {"white and red", 0xE8E8E4, 0xC82820, 0x8A8E94},
              {"green", 0x3E9A5A, 0xF0F0F0, 0x7A7E84}},
             "Electric multiple unit", "Motor car, 600 kW");
    addGroup(g, 30110, "Suburban unit trailer", VType::Coach, 80, 11, 10, 8,
             {{"yellow and blue", 0xE8C040, 0x2C5AA8, 0x8A8E94},
              {"white and red", 0xE8E8E4, 0xC82820, 0x8A8E94},
              {"green", 0x3E9A5A, 0xF0F0F0, 0x7A7E84}},
             "Electric multiple unit", "Trailer car");
    addGroup(g, 30200, "Express unit", VType::Emu, 96, 12, 10, 8,
             {{"white", 0xF0F0EC, 0xC82820, 0xB8BCC4}, {"silver and blue", 0xC4C8D0, 0x1E3C78, 0x9A9EA4}},
             "Electric multiple unit", "High speed, 300 km/h");
    addGroup(g, 30300, "Railcar", VType::Emu, 64, 11, 10, 7,
             {{"red", 0xC8302A, 0xF0E8C8, 0x6A6A70}, {"blue", 0x2C5AA8, 0xF0F0F0, 0x6A6A70}}, "Diesel railcar",
             "Branch lines, 2 x 250 kW");
    // Locomotives.
    addGroup(g, 40310, "Mainline diesel", VType::Diesel, 60, 12, 10, 8,
             {{"red", 0xB4302A, 0xF0F0F0, 0x4A4A4E},
              {"blue", 0x1E4A9A, 0xF0D048, 0x4A4A4E},
              {"green", 0x2E6A40, 0xF0D048, 0x4A4A4E},
              {"orange", 0xE07A1E, 0x2A2A2E, 0x4A4A4E}},
             "Diesel locomotive", "2000 kW, 140 km/h");
    addGroup(g, 40320, "Tank engine", VType::Steam, 48, 13, 10, 8,
             {{"black", 0x242428, 0xB43A2A, 0x1A1A1C},
              {"green", 0x2E5A34, 0xB43A2A, 0x1A1A1C},
              {"maroon", 0x6A1E22, 0xE0C040, 0x1A1A1C}},
             "Steam locomotive", "Tank engine, 0-6-0");
    addGroup(g, 40321, "Express steam engine", VType::Steam, 64, 13, 10, 8,
             {{"black", 0x242428, 0xB43A2A, 0x1A1A1C},
              {"green", 0x2E5A34, 0xE0C040, 0x1A1A1C},
              {"blue", 0x1E3C78, 0xE0C040, 0x1A1A1C}},
             "Steam locomotive", "Express, 4-6-2");
    addGroup(g, 40322, "Tender", VType::Tender, 36, 11, 10, 8,
             {{"black", 0x242428, 0xB43A2A, 0x1A1A1C},
              {"green", 0x2E5A34, 0xE0C040, 0x1A1A1C},
              {"blue", 0x1E3C78, 0xE0C040, 0x1A1A1C}},
             "Steam locomotive", "Tender, 30 t of water");
    addGroup(g, 40510, "Electric locomotive", VType::Electric, 60, 14, 10, 8,
             {{"green", 0x2E6A40, 0xF0F0F0, 0x5A5E64},
              {"red", 0xC0302A, 0xF0F0F0, 0x5A5E64},
              {"blue", 0x2C5AA8, 0xF0F0F0, 0x5A5E64},
              {"silver", 0xB8BCC4, 0xC82820, 0x6A6E74}},
             "Electric locomotive", "6000 kW, 200 km/h");
    addGroup(g, 40740, "Shunting locomotive", VType::Shunter, 40, 11, 10, 7,
             {{"yellow", 0xE8B41E, 0x2A2A2E, 0x4A4A4E},
              {"red", 0xB4302A, 0xF0F0F0, 0x4A4A4E},
              {"orange", 0xE07A1E, 0x2A2A2E, 0x4A4A4E}},
             "Diesel locomotive", "Shunting, 500 kW");
    // Trams, buses and a boat.
    addGroup(g, 50010, "Low-floor tram", VType::Tram, 96, 12, 10, 8,
             {{"red and white", 0xC8302A, 0xF0F0F0, 0x8A8E94},
              {"yellow", 0xF0C828, 0x3A3A3E, 0x8A8E94},
              {"green", 0x3E9A5A, 0xF0F0F0, 0x8A8E94}},
             "Tram", "Articulated, 180 places");
    addGroup(g, 50020, "Classic tram", VType::Tram, 48, 12, 10, 8,
             {{"cream and red", 0xF0E8C8, 0xB43A2A, 0x6A6A70}, {"blue", 0x2C5AA8, 0xF0E8C8, 0x6A6A70}}, "Tram",
             "Two axles, 70 places");
    addGroup(g, 51010, "City bus", VType::Bus, 40, 11, 10, 8,
             {{"white and blue", 0xF0F0EC, 0x2C5AA8, 0xC8C8C4},
              {"yellow", 0xF0C828, 0x2A2A2E, 0xC8C8C4},
              {"red", 0xC8302A, 0xF0F0F0, 0xC8C8C4},
              {"green", 0x3E9A5A, 0xF0F0F0, 0xC8C8C4}},
             "Bus", "12 m, 90 places");
    addGroup(g, 52010, "River boat", VType::Boat, 64, 12, 12, 6,
             {{"white", 0xF0F0EC, 0x1E3C78, 0xC82820}, {"blue", 0x1E3C78, 0xF0F0F0, 0x2A2A2E}}, "Boat",
             "Passenger ship, 250 places");
    return g;
  }();
  return groups;
}

}  // namespace mk
