// Drawing a QR code on a terminal; portable, no library needed.
#include "tool/qr/qr_code.h"

#include <string>

namespace brevimo_tool {

std::string DrawQrCode(const QrCode& code, bool colour) {
  // UTF-8 of U+2588 FULL BLOCK, U+2580 UPPER HALF BLOCK, U+2584 LOWER HALF
  // BLOCK.
  static constexpr char kFull[] = "\xe2\x96\x88";
  static constexpr char kUpper[] = "\xe2\x96\x80";
  static constexpr char kLower[] = "\xe2\x96\x84";
  static constexpr char kBlackOnWhite[] = "\x1b[30;47m";
  static constexpr char kReset[] = "\x1b[0m";

  const int first = -kQuietZoneModules;
  const int end = code.size + kQuietZoneModules;
  std::string text;
  for (int y = first; y < end; y += 2) {
    if (colour) text += kBlackOnWhite;
    for (int x = first; x < end; ++x) {
      const bool top = code.IsDark(x, y);
      const bool bottom = code.IsDark(x, y + 1);  // past the end is light
      text += top ? (bottom ? kFull : kUpper) : (bottom ? kLower : " ");
    }
    if (colour) text += kReset;
    text += '\n';
  }
  return text;
}

}  // namespace brevimo_tool
