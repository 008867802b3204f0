# Shared settings for the project scripts. Sourced, never run.
# Everything the scripts make lives under build/ in the checkout.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QMO_BUILD_DIR:-$ROOT/build}"
DEPS="$BUILD/deps"
TINYXML_DIR="$DEPS/tinyxml-2.6.2"
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine names files on the Unix side in the locale's character set: without a UTF-8 one (a minimal
# system, or an environment with no LANG) a file name outside ASCII cannot be made. The language
# stays as set; only the character set is made UTF-8.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then export LC_CTYPE=C.UTF-8; fi
WINE64=/usr/lib/wine/wine64
# The 32-bit loader (Debian's wine32:i386), which runs the i686 build under Wine's Wow64.
WINE32=/usr/lib/wine/wine

# Why this machine cannot run the 32-bit loader, on standard output; nothing (and success) when it
# can. Some kernels are built or booted without 32-bit emulation (the kernel log then says "32-bit
# emulation disabled"): no 32-bit program starts there, Wine's loader included.
loader32_problem() {
  if [ ! -x "$WINE32" ]; then
    echo "the 32-bit Wine loader ($WINE32, Debian's wine32:i386) is not installed"
    return 0
  fi
  local error
  if ! error=$("$WINE32" --version 2>&1 </dev/null); then
    echo "this machine cannot execute 32-bit programs (starting $WINE32: ${error##*: }; the kernel's 32-bit emulation is off or missing)"
    return 0
  fi
  return 1
}
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=wineserver

log() { printf '[%s] %s\n' "$(basename "$0")" "$*" >&2; }

# Starts Xvfb on a free display when none is set, and exports DISPLAY. The server chooses the
# display number itself (-displayfd) and writes it once it listens, so a number held by another
# program is never fought over.
# XVFB_PID is set when this script started it, so the caller can stop it.
XVFB_PID=""
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local number_file i number=""
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$number_file" </dev/null >/dev/null 2>&1 &
  XVFB_PID=$!
  for i in $(seq 1 300); do
    number=$(tr -dc '0-9' <"$number_file")
    [ -n "$number" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then
    log "Xvfb did not come up"
    XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$number"
}

stop_display() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}

# Keeps one wineserver alive for the whole run (each Wine start would otherwise pay for its own).
start_wineserver() {
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  "$WINE64" wineboot </dev/null >/dev/null 2>&1 || true
}

# Waits for the prefix's wineserver to end and save its registry; bounded, since a persistent server
# left by another run of the scripts would otherwise keep this waiting for ever (its registry
# changes are live in that server and saved when it ends).
wait_wineserver() {
  timeout 60 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
}

stop_wineserver() {
  "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
}
