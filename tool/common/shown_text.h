// Text from outside shown on a terminal: what a signed token carries may
// hold bytes that a terminal obeys (escape sequences), shown escaped.
#ifndef BREVIMO_TOOL_COMMON_SHOWN_TEXT_H_
#define BREVIMO_TOOL_COMMON_SHOWN_TEXT_H_

#include <string>
#include <string_view>

namespace brevimo_tool {

// ShownText returns |text| with every byte a terminal could obey, or that
// is not UTF-8 text, written as "\xHH": control characters (C0, DEL, and
// C1, U+0080 to U+009F, which 8-bit terminals obey), and bytes outside a
// well-formed UTF-8 sequence. A backslash is written "\\", so that the
// result reads back one way. Any other text is unchanged.
std::string ShownText(std::string_view text);

// NeedsEscaping tells whether ShownText would change |text| in any way
// but its backslashes: whether it holds a control character or a byte
// that is not UTF-8.
bool NeedsEscaping(std::string_view text);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMON_SHOWN_TEXT_H_
