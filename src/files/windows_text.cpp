/*
 * Converts between UTF-8 narrow strings and wide strings through the Win32 code-page calls, built
 * only on Windows. Each conversion first asks for the size with no output buffer, then converts
 * into a string of that size.
 */
#if defined(_WIN32)

#include "files/windows_text.h"

#include <windows.h>

namespace brevimo_files {

std::wstring WidenUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed size query gives the same empty result as empty input.
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string NarrowToUtf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // With length -1 the size counts the terminating null, so 1 means an empty input and 0 a
  // failure.
  if (size <= 1) return std::string();
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating null
  return text;
}

}  // namespace brevimo_files

#endif  // _WIN32
