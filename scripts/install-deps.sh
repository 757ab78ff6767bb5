#!/bin/sh
# Installs every Debian package that the build, the tests and the demo need (the demo
# without a display serves its window to a browser through x11vnc and noVNC). With
# --tests also the browser that the tests picture that page with (headless Chromium).
set -e
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq \
  build-essential cmake ninja-build pkg-config ca-certificates openssl \
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwxgtk-media3.2-dev \
  libcurl4-openssl-dev libpugixml-dev libssl-dev libcpp-httplib-dev \
  unixodbc-dev odbcinst libsqliteodbc sqlite3 libsqlite3-dev \
  libgtest-dev libgmock-dev xvfb xauth adwaita-icon-theme \
  clang libclang-rt-14-dev xdg-utils unrtf \
  libcairo2-dev libfontconfig-dev poppler-utils fonts-liberation \
  openbox wmctrl xdotool x11-utils x11vnc novnc websockify iproute2 xdg-user-dirs python3 >/dev/null
if [ "${1:-}" = --tests ]; then
  $SUDO apt-get install -y -qq chromium >/dev/null
fi
