#!/bin/sh
# Installs every Debian package that the build, the tests and the demo need (the demo
# without a display serves its window to a browser through x11vnc and noVNC). With
# --tests also the browser that the tests picture that page with (headless Chromium), the
# word processors and the converter that read the letters back (LibreOffice Writer, without
# its GUI, AbiWord and pandoc), a font with Chinese letters for the printed names and the
# screen pictures' taker (scrot).
#
# Nothing is asked of apt-get when every package is installed already. While another
# apt-get or dpkg holds the package lock, this waits for it (PV_APT_LOCK_WAIT seconds,
# default 300) and then gives up without having installed anything.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config ca-certificates openssl
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwxgtk-media3.2-dev
  libcurl4-openssl-dev libpugixml-dev libssl-dev libcpp-httplib-dev
  unixodbc-dev odbcinst libsqliteodbc sqlite3 libsqlite3-dev
  libgtest-dev libgmock-dev xvfb xauth adwaita-icon-theme faketime
  clang libclang-rt-14-dev xdg-utils unrtf
  libcairo2-dev libfontconfig-dev poppler-utils fonts-liberation
  openbox wmctrl xdotool x11-utils x11vnc novnc websockify iproute2 xdg-user-dirs python3
  strace"
[ "${1:-}" != --tests ] || PACKAGES="$PACKAGES chromium libreoffice-writer-nogui fonts-droid-fallback scrot abiword pandoc"
LOCK_WAIT=${PV_APT_LOCK_WAIT:-300}

missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# Runs apt-get with the arguments given; while the package lock is held by another
# program it tries again every few seconds, saying so once, up to LOCK_WAIT seconds.
# apt-get takes the lock before it changes anything, so a refused try leaves nothing
# half installed.
waited=0
said=""
apt() {
  while :; do
    if err=$($SUDO apt-get "$@" 2>&1 >/dev/null); then
      return 0
    fi
    case "$err" in
      *"Could not get lock"* | *"Unable to lock"* | *"Unable to acquire the dpkg"*) ;;
      *)
        printf '%s\n' "$err" >&2
        exit 1
        ;;
    esac
    if [ "$waited" -ge "$LOCK_WAIT" ]; then
      echo "Another program (apt-get, dpkg or an automatic update) has held the package lock" \
        "for $waited s; nothing was installed. Try again when it has finished." >&2
      exit 1
    fi
    if [ -z "$said" ]; then
      echo "Waiting for another program (apt-get, dpkg or an automatic update) to release the" \
        "package lock (at most $LOCK_WAIT s)..."
      said=1
    fi
    sleep 5
    waited=$((waited + 5))
  done
}

echo "Installing the Debian packages that are missing:$missing"
apt update -qq
# shellcheck disable=SC2086
apt install -y -qq $missing
