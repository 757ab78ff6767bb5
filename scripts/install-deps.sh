#!/bin/sh
# Installs every Debian package that the build, the tests and the demo need.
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
  clang libclang-rt-14-dev xdg-utils \
  libcairo2-dev libfontconfig-dev poppler-utils fonts-liberation \
  openbox wmctrl xdotool x11-utils >/dev/null
