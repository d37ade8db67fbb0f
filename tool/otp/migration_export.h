// The export of an authenticator app: "otpauth-migration://offline?data=",
// then the standard base64 (percent-encoded) of a protocol-buffers message
// that carries several enrolments at once. Read by hand: the message has
// seven fields worth reading, and the wire format is small.
#ifndef BREVIMO_TOOL_OTP_MIGRATION_EXPORT_H_
#define BREVIMO_TOOL_OTP_MIGRATION_EXPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"

namespace brevimo_tool {

// IsMigrationUri tells whether |text| starts as an export does
// ("otpauth-migration:", any letter case), so that it is read as one.
bool IsMigrationUri(std::string_view text);

// DecodeMigrationUri reads an export, "otpauth-migration://offline?data=
// <base64>", into its enrolments as key URIs would carry them (the secret
// in Base32; the period, which exports do not carry, 30 seconds). Fails,
// with |error| set to the reason, on any other text; on a payload that is
// not the message (a truncated or malformed field, a known field of the
// wrong wire type, a group); on an account without a secret or a name, with
// a name or issuer that is not UTF-8 text free of control characters
// (otp::is_label_text), or whose algorithm (MD5, or unknown), digits or type
// no standard code has; and on an export of no account. The batch fields
// (version, size, index, id) and unknown fields are passed over. No reason
// ever holds a secret. The caller wipes the secrets (tool/common/wipe.h).
std::optional<std::vector<brevimo::otp::KeyUri>> DecodeMigrationUri(std::string_view text,
                                                                    std::string& error);

// DecodeMigrationPayload reads the message itself, the bytes the base64
// text stands for, as DecodeMigrationUri does.
std::optional<std::vector<brevimo::otp::KeyUri>> DecodeMigrationPayload(const std::uint8_t* data,
                                                                        std::size_t size,
                                                                        std::string& error);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OTP_MIGRATION_EXPORT_H_
