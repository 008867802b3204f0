// Icons of files at a given size, taken from the file's own icon resources where it has them.
#pragma once

#include <windows.h>

#include <string>

#include "base/handle.h"

namespace base {

// Where an icon came from.
enum class FileIconSource {
    None,       // no icon: the file is missing or neither route gave one
    OwnIcon,    // the first icon group of the file itself, at the size asked for
    StockProgram,  // the system's application icon: a program without icon resources of its own
    Shell,      // the shell's icon for the file's type (other files without icon resources)
};

struct LoadedFileIcon {
    UniqueIcon icon;
    FileIconSource source = FileIconSource::None;
};

// The icon of `path` at `size` x `size` pixels. Executables and icon files with an icon of their
// own are read directly (PrivateExtractIconsW), which does not make the shell build its system image
// lists (several megabytes per process). A program (.exe, .com, .scr) that is a readable module
// without icons gets the system's stock application icon, the icon the shell shows for such a
// program, again without the image lists. Only other files without icons ask the shell, for their
// small (`size` at most the small-icon metric) or large icon.
LoadedFileIcon LoadFileIcon(const std::wstring& path, int size);

// True for the file names of programs the system starts directly (.exe, .com, .scr), without
// regard to case.
bool IsProgramFileName(const std::wstring& path);

}  // namespace base
