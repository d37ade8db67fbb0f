// QR codes from libqrencode and PNG images from libpng, for builds that
// have both.
#include <png.h>
#include <qrencode.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "otp/qr_code.h"

namespace brevimo_tool {
namespace {

struct QrCodeDeleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

bool QrCodesSupported() { return true; }

std::optional<QrCode> EncodeQrCode(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const std::unique_ptr<QRcode, QrCodeDeleter> encoded(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
  if (!encoded || encoded->width <= 0) return std::nullopt;

  QrCode code;
  code.size = encoded->width;
  const std::size_t modules =
      static_cast<std::size_t>(code.size) * static_cast<std::size_t>(code.size);
  code.dark.resize(modules);
  for (std::size_t i = 0; i < modules; ++i) {
    code.dark[i] = encoded->data[i] & 1u;  // bit 0: dark module; the others are layout details
  }
  return code;
}

std::optional<std::string> EncodePng(const QrCode& code, int scale) {
  if (code.size <= 0 || scale <= 0) return std::nullopt;
  const int modules = code.size + 2 * kQuietZoneModules;
  if (modules > 4096 / scale) return std::nullopt;  // far beyond QR version 40 (177 modules)
  const int pixels = modules * scale;

  std::vector<std::uint8_t> image(static_cast<std::size_t>(pixels) *
                                  static_cast<std::size_t>(pixels));
  for (int row = 0; row < pixels; ++row) {
    for (int column = 0; column < pixels; ++column) {
      const bool dark =
          code.IsDark(column / scale - kQuietZoneModules, row / scale - kQuietZoneModules);
      image[static_cast<std::size_t>(row) * static_cast<std::size_t>(pixels) +
            static_cast<std::size_t>(column)] = dark ? 0x00 : 0xff;
    }
  }

  // libpng's simplified API reports errors through its return value (it
  // handles its longjmp inside), so nothing here can be skipped by one.
  png_image description{};
  description.version = PNG_IMAGE_VERSION;
  description.width = static_cast<png_uint_32>(pixels);
  description.height = static_cast<png_uint_32>(pixels);
  description.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(description, size, 0, image.data(), pixels, nullptr) == 0) {
    png_image_free(&description);
    return std::nullopt;
  }
  std::string png(size, '\0');
  if (png_image_write_to_memory(&description, png.data(), &size, 0, image.data(), pixels,
                                nullptr) == 0) {
    png_image_free(&description);
    return std::nullopt;
  }
  png.resize(size);
  return png;
}

}  // namespace brevimo_tool
