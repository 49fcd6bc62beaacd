#!/usr/bin/env bash
# Checks that the Debian packages SHIPLOG needs are installed: `ensure-deps.sh run` those that
# building and running the program need, `ensure-deps.sh test` (the default) those and what the
# test suite, the benchmarks and the fuzzers need besides. As root it installs the missing ones
# with apt-get; otherwise it prints the exact apt-get line and fails.
set -euo pipefail
what=${1:-test}
# Building and running the program: the compiler, the build tools and the libraries it links
# (SQLite, ncurses, CUPS, cairo, zlib, libpq, libzint for the barcodes), and the font of the
# printed pages.
packages=(g++ make cmake pkg-config libsqlite3-dev libncurses-dev libcups2-dev libcairo2-dev
          zlib1g-dev fonts-dejavu-core libpq-dev libzint-dev)
case "$what" in
run) ;;
test)
  # The test suite and the benchmarks: GoogleTest, Google Benchmark, tmux for the terminal
  # tests, clang for the fuzzers, a CUPS server, poppler's pdftotext, a PostgreSQL server, the
  # manual page tools and zbar's zbarimg, which reads the printed barcodes back.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev tmux procps clang libclang-rt-14-dev
             cups-daemon poppler-utils postgresql groff-base man-db zbar-tools) ;;
*) echo "usage: ensure-deps.sh [run|test]" >&2; exit 2 ;;
esac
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
