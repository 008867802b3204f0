// Where the double-size (2x) build of a skin picture comes from: the module's resource at a fixed
// id offset, or the skin folder's "<id>@2x.<type>" file beside the folder's own 1x file.
#pragma once

#include <windows.h>

#include <vector>

// The module holds the 2x build of picture N (N below this offset) as resource N + kUxDoubleSizeIdOffset
// of the same type and language.
constexpr unsigned kUxDoubleSizeIdOffset = 10000;

// The skin folder's "<id>@2x.<type>" file (type "bmp" or "png"); false when the folder is not set,
// the file is missing, empty, unreadable or larger than UxResLoader::kMaxFileSize. `bytes` then
// holds the data followed by one zero byte.
bool UxReadDoubleSizeSkinFile(unsigned id, const wchar_t* type, std::vector<char>& bytes);
