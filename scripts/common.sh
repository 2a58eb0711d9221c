# Shared by scripts/run and scripts/test: install missing Debian packages, configure, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
# xfsprogs, btrfs-progs and bindfs make the real mounts the file-safety tests need.
# dpkg-dev builds the package's dependencies; appstream, desktop-file-utils and groff-base check its data.
# fdupes is the reference the search's groups are checked against; strace holds a listing back.
PACKAGES=(cmake g++ make qt6-base-dev libgl-dev xvfb xauth xdotool xfsprogs btrfs-progs bindfs dpkg-dev appstream desktop-file-utils groff-base fdupes strace)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# configure_and_build [cmake options...]; BUILD_TARGETS, when set, limits the build to those targets.
configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD" "$@"
  cmake --build "$BUILD" -j2 ${BUILD_TARGETS:+--target $BUILD_TARGETS}
}
