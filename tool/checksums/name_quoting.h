// File names in messages, quoted the way GNU programs quote them on a UTF-8
// system, so that a name with blanks, quotes or control characters reads
// unambiguously and can be pasted back into a POSIX shell.
#ifndef BREVIMO_TOOL_CHECKSUMS_NAME_QUOTING_H_
#define BREVIMO_TOOL_CHECKSUMS_NAME_QUOTING_H_

#include <string>
#include <string_view>

namespace brevimo_tool {

// QuoteName returns |name| as it stands when the shell would read it back
// unchanged (letters, digits, "%+,-./@]_" and the like, printable UTF-8);
// otherwise in single quotes, a quote inside written '\'', and each
// character that does not print (a control character, a byte that is not
// UTF-8) as a $'...' escape such as $'\n' or $'\377'. A name whose only
// special characters are single quotes and blanks goes in double quotes
// ("it's"); the empty name is ''.
std::string QuoteName(std::string_view name);

// AppendQuotedName appends QuoteName(|name|) to |out|: with room in |out|,
// no allocation.
void AppendQuotedName(std::string& out, std::string_view name);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_CHECKSUMS_NAME_QUOTING_H_
