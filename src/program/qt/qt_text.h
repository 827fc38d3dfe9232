// Text across the seam: the core's UTF-16 strings and QString (UTF-16 too).
#pragma once
#include <QString>
#include <string>

namespace velk {

inline QString qs(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
inline std::u16string us(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

}  // namespace velk
