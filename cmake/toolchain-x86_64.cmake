# Cross-compiling for x86_64 Windows with mingw-w64 (posix thread model: std::mutex and GoogleTest need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QMO_TRIPLET x86_64-w64-mingw32)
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
# 64-bit Windows programs run here under Wine; CTest starts the tests through it.
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
