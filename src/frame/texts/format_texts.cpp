#include "frame/texts/format_texts.h"

#include "base/format.h"

namespace velk {

const std::vector<FormatText>& formatTexts() {
  // Keep in step with the calls format(texts.text(N), ...) in the sources;
  // a test compares this table with them.
  static const std::vector<FormatText> table = {
      {1360, "iii"},                              // usage time: hours, minutes, seconds
      {4257, "s"},                                // graphic timetable: the selected train
      {8401, "i"},                                // key name of a function key: its number
      {10000, "i"},                               // bytes read or written so far
      {11120, "ss"},                              // options file not writable: folder, file name
      {14024, "ii"},                              // signal list export: capacity and threshold
      {14025, "i"},                               // signal list export: count
      {18491, "ii"},                              // alarm: hour, minute
      {19077, "ii"},                              // split index out of range: lowest and highest index
      {19562, "i"},                               // split hints: vehicles, leading vehicle, vehicles
      {19563, "i"},  {19564, "i"}, {20065, "i"},  // paste report: issues not shown
  };
  return table;
}

std::vector<FormatMisfit> checkFormatTexts(const TextTable& table) {
  std::vector<FormatMisfit> out;
  for (const FormatText& f : formatTexts()) {
    const char16_t* text = table.find(f.number);
    if (!text) continue;
    std::string reason = checkFormat(text, f.args);
    if (!reason.empty()) out.push_back({f.number, std::move(reason)});
  }
  return out;
}

}  // namespace velk
