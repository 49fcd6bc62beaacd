#!/usr/bin/env bash
# Checks that the Debian packages SHIPLOG builds and tests with are installed. As root it installs
# the missing ones with apt-get; otherwise it prints the exact apt-get line and fails.
set -euo pipefail
packages=(g++ make cmake pkg-config libsqlite3-dev libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux procps clang libclang-rt-14-dev libcups2-dev cups-daemon
          libcairo2-dev zlib1g-dev fonts-dejavu-core poppler-utils postgresql libpq-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "SHIPLOG needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
