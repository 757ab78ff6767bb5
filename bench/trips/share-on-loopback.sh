#!/bin/sh
# Runs pv_bench_trips twice: with the school's folder on the local disk, then on a network
# file system mounted from this machine over loopback, as a school's file server would
# serve it. The network file system is NFS where the kernel has its client; where it has
# not (a container's or a small VM's kernel without the nfs module), it is SSHFS: every
# open, look and read of a file then crosses a TCP connection to an SFTP server on this
# machine, and file locks stay with the kernel of the one client, as on a share that one
# workstation uses.
#
# sh bench/trips/share-on-loopback.sh [BUILD_DIR] [--pupils N]. Needs root for the mount;
# installs nfs-kernel-server or sshfs and openssh-server when they are missing. Everything
# it starts (the SSH server, the mount) it stops again.
set -e
cd "$(dirname "$0")/../.."
BUILD_DIR=build
case "${1:-}" in --*|"") ;; *) BUILD_DIR=$1; shift ;; esac
BENCH="$BUILD_DIR/bench/trips/pv_bench_trips"
[ -x "$BENCH" ] || { echo "Build $BENCH first (cmake --build $BUILD_DIR --target pv_bench_trips)."; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "Mounting a share needs root."; exit 1; }

WORK=$(mktemp -d /tmp/pv_share_XXXXXX)
EXPORT="$WORK/export"
MOUNT="$WORK/mount"
mkdir -p "$EXPORT" "$MOUNT"
SSHD_PID=""
KIND=""
cleanup() {
  if mountpoint -q "$MOUNT"; then umount "$MOUNT" || fusermount -u "$MOUNT" || true; fi
  [ -z "$KIND" ] || [ "$KIND" != nfs ] || exportfs -u "127.0.0.1:$EXPORT" 2>/dev/null || true
  [ -z "$SSHD_PID" ] || kill "$SSHD_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

install() {
  missing=""
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" = "install ok installed" ] ||
      missing="$missing $p"
  done
  [ -z "$missing" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >/dev/null
}

if grep -qw nfs4 /proc/filesystems 2>/dev/null || modprobe -q nfs 2>/dev/null; then
  install nfs-kernel-server
  KIND=nfs
  exportfs -o rw,sync,no_root_squash,insecure,fsid=53 "127.0.0.1:$EXPORT"
  mount -t nfs4 -o vers=4.2 "127.0.0.1:$EXPORT" "$MOUNT"
else
  echo "This kernel has no NFS client (no nfs in /proc/filesystems, no module to load):"
  echo "the share is SSHFS over loopback instead."
  install sshfs openssh-server openssh-client
  KIND=sshfs
  ssh-keygen -q -t ed25519 -N "" -f "$WORK/key"
  ssh-keygen -q -t ed25519 -N "" -f "$WORK/hostkey"
  PORT=$(( 20000 + $$ % 20000 ))
  cat >"$WORK/sshd_config" <<CONF
Port $PORT
ListenAddress 127.0.0.1
HostKey $WORK/hostkey
AuthorizedKeysFile $WORK/key.pub
PermitRootLogin prohibit-password
PasswordAuthentication no
StrictModes no
Subsystem sftp internal-sftp
PidFile $WORK/sshd.pid
CONF
  mkdir -p /run/sshd
  /usr/sbin/sshd -f "$WORK/sshd_config" -E "$WORK/sshd.log"
  sleep 1
  SSHD_PID=$(cat "$WORK/sshd.pid")
  sshfs -p "$PORT" -o "IdentityFile=$WORK/key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null" \
    "root@127.0.0.1:$EXPORT" "$MOUNT"
fi
echo "== local disk =="
"$BENCH" "$@"
echo
echo "== shared folder on $KIND over loopback =="
"$BENCH" --share "$MOUNT" "$@"
