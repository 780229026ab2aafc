#!/bin/sh
# Installs the Debian packages that building and testing tindle need and that
# this machine lacks. Installs nothing when everything is present.
set -eu
need="cmake ninja-build g++ make pkg-config libreadline-dev $*"
missing=""
for p in $need; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "tindle: installing Debian packages:$missing"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
