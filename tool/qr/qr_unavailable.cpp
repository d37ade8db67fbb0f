// Stand-in for builds without libqrencode and libpng (the Windows and arm64
// cross builds): no QR codes. `brevimo otp new` then says so.
#include <optional>
#include <string>

#include "tool/qr/qr_code.h"

namespace brevimo_tool {

bool QrCodesSupported() { return false; }

std::optional<QrCode> EncodeQrCode(const std::string& /*text*/) { return std::nullopt; }

std::optional<std::string> EncodePng(const QrCode& /*code*/, int /*scale*/) { return std::nullopt; }

}  // namespace brevimo_tool
