// QR codes of enrolment URIs: the module matrix, drawn on a terminal with
// Unicode half blocks or written as a PNG image. The matrix and the PNG come
// from libqrencode and libpng (qr_libraries.cpp); a build without them links
// qr_unavailable.cpp, where QrCodesSupported() is false.
#ifndef BREVIMO_TOOL_QR_QR_CODE_H_
#define BREVIMO_TOOL_QR_QR_CODE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevimo_tool {

// QR codes need a light margin of four modules on every side (ISO/IEC
// 18004, the quiet zone); both drawings include it.
inline constexpr int kQuietZoneModules = 4;

// QrCode is a square matrix of modules, row by row.
struct QrCode {
  int size = 0;                    // modules per side
  std::vector<std::uint8_t> dark;  // size * size entries, 1 for a dark module

  // IsDark tells whether the module at column |x|, row |y| is dark; anything
  // outside the matrix (the quiet zone) is light.
  bool IsDark(int x, int y) const {
    return x >= 0 && y >= 0 && x < size && y < size &&
           dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                static_cast<std::size_t>(x)] != 0;
  }
};

// QrCodesSupported tells whether this build can make QR codes.
bool QrCodesSupported();

// EncodeQrCode returns the QR code of |text| in byte mode with error
// correction level M, in the smallest version that holds it. Nothing when
// QR codes are not supported or the text does not fit.
std::optional<QrCode> EncodeQrCode(const std::string& text);

// EncodePng returns a grey-scale PNG image of |code| with its quiet zone,
// |scale| pixels per module. Nothing when QR codes are not supported or the
// image cannot be made.
std::optional<std::string> EncodePng(const QrCode& code, int scale);

// DrawQrCode returns |code| with its quiet zone as lines of text, two rows
// of modules per line: dark modules are the foreground of full, upper-half
// and lower-half blocks. With |colour|, each line asks the terminal for black
// on white (ANSI escape codes), so that the code also reads on a dark
// terminal; without, it is meant for a light background (or paper).
std::string DrawQrCode(const QrCode& code, bool colour);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_QR_QR_CODE_H_
