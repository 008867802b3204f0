// The product's web page, opened by the main window's footer link. The one place the address is set.
#pragma once

inline constexpr wchar_t kProductPageAddress[] = L"https://www.example.com/quillon/memory-optimizer/";
