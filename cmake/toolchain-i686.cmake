# Cross-compiling for i686 Windows with mingw-w64 (posix thread model: std::mutex and GoogleTest need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QMO_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${QMO_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QMO_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${QMO_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QMO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static run time so each .exe runs on its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# 32-bit Windows programs run here under Wine's Wow64 through the 32-bit loader (Debian's
# wine32:i386); CTest starts the tests through it. Without it the tree only builds.
if(EXISTS /usr/lib/wine/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
endif()
