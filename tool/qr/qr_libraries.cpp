// QR codes from libqrencode and PNG images from libpng, for builds that
// have both. Where the build knows the libraries' names (ELF systems), they
// are loaded on first use: a run that draws no QR code, a digest above all,
// does not load them (nor zlib beneath libpng) as it starts. Elsewhere they
// are linked as any library is.
#include <png.h>
#include <qrencode.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(BREVIMO_QRENCODE_SONAME) && defined(BREVIMO_PNG_SONAME)
#define BREVIMO_QR_LOADED_ON_USE 1
#include <dlfcn.h>
#endif

#include "tool/qr/qr_code.h"

namespace brevimo_tool {
namespace {

// The functions used, from the libraries.
struct QrLibraries {
  decltype(&QRcode_encodeData) encode_data = nullptr;
  decltype(&QRcode_free) free_code = nullptr;
  decltype(&png_image_write_to_memory) write_png = nullptr;
  decltype(&png_image_free) free_png = nullptr;
  bool complete() const {
    return encode_data != nullptr && free_code != nullptr && write_png != nullptr &&
           free_png != nullptr;
  }
};

#if defined(BREVIMO_QR_LOADED_ON_USE)

// Find sets |function| to the symbol |name| of |library|; null when absent.
template <typename Function>
void Find(void* library, const char* name, Function& function) {
  function = library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

QrLibraries Load() {
  // Never unloaded: the process ends first.
  void* qrencode = dlopen(BREVIMO_QRENCODE_SONAME, RTLD_NOW | RTLD_LOCAL);
  void* png = dlopen(BREVIMO_PNG_SONAME, RTLD_NOW | RTLD_LOCAL);
  QrLibraries found;
  Find(qrencode, "QRcode_encodeData", found.encode_data);
  Find(qrencode, "QRcode_free", found.free_code);
  Find(png, "png_image_write_to_memory", found.write_png);
  Find(png, "png_image_free", found.free_png);
  return found;
}

#else

QrLibraries Load() {
  QrLibraries linked;
  linked.encode_data = &QRcode_encodeData;
  linked.free_code = &QRcode_free;
  linked.write_png = &png_image_write_to_memory;
  linked.free_png = &png_image_free;
  return linked;
}

#endif

// Libraries returns the functions, loaded on the first call; incomplete
// when a library could not be loaded (not installed).
const QrLibraries& Libraries() {
  static const QrLibraries libraries = Load();
  return libraries;
}

}  // namespace

bool QrCodesSupported() { return Libraries().complete(); }

std::optional<QrCode> EncodeQrCode(const std::string& text) {
  const QrLibraries& qr = Libraries();
  if (!qr.complete()) return std::nullopt;
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const auto deleter = [&qr](QRcode* code) { qr.free_code(code); };
  const std::unique_ptr<QRcode, decltype(deleter)> encoded(
      qr.encode_data(static_cast<int>(text.size()),
                     reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
      deleter);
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
  const QrLibraries& qr = Libraries();
  if (!qr.complete()) return std::nullopt;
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
  // Without a buffer it gives the size needed (what the macro
  // png_image_write_get_memory_size does).
  png_image description{};
  description.version = PNG_IMAGE_VERSION;
  description.width = static_cast<png_uint_32>(pixels);
  description.height = static_cast<png_uint_32>(pixels);
  description.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (qr.write_png(&description, nullptr, &size, 0, image.data(), pixels, nullptr) == 0) {
    qr.free_png(&description);
    return std::nullopt;
  }
  std::string png(size, '\0');
  if (qr.write_png(&description, png.data(), &size, 0, image.data(), pixels, nullptr) == 0) {
    qr.free_png(&description);
    return std::nullopt;
  }
  png.resize(size);
  return png;
}

}  // namespace brevimo_tool
