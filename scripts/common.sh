# Shared by scripts/run and scripts/test: install missing Debian packages, configure, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
# dpkg-dev builds the package's dependencies; appstream, desktop-file-utils and groff-base check its data;
# xfsprogs and btrfs-progs make the loop-mounted file systems that the clone tests need.
PACKAGES=(cmake g++ make qt6-base-dev libgl-dev xvfb xauth xdotool xfsprogs btrfs-progs dpkg-dev appstream desktop-file-utils groff-base)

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
