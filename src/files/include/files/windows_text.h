// UTF-8 text to and from the wide characters of the Windows API, so that
// file names and command lines outside the ANSI code page work too. Windows
// only; both programs use these.
#ifndef BREVIMO_FILES_WINDOWS_TEXT_H_
#define BREVIMO_FILES_WINDOWS_TEXT_H_

#if defined(_WIN32)

#include <string>

namespace brevimo_files {

// WidenUtf8 returns |text| as UTF-16; "" for invalid UTF-8.
std::wstring WidenUtf8(const std::string& text);

// NarrowToUtf8 returns the null-terminated |wide| as UTF-8.
std::string NarrowToUtf8(const wchar_t* wide);

}  // namespace brevimo_files

#endif  // _WIN32

#endif  // BREVIMO_FILES_WINDOWS_TEXT_H_
