# Shared by scripts/run and scripts/test: the Debian packages Quorvane needs to build, run and
# test, and how to get them. Sourced, not run.

QUORVANE_PACKAGES=(
    # build
    cmake g++ ninja-build pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
    libx11-dev libxss-dev libxtst-dev libgl-dev
    # run: fonts metric-compatible with the ones the windows name; the sound output
    fonts-liberation2 libpulse0 gstreamer1.0-plugins-good
    # e2e tests: X server, window manager, input, screenshots, sound server, session bus
    xvfb openbox xdotool x11-utils x11-xserver-utils imagemagick
    pulseaudio pulseaudio-utils dbus dbus-daemon util-linux python3
    # e2e tests: a Wayland desktop (a headless compositor, Qt's Wayland plugin)
    weston qt6-wayland
)

quorvane_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

quorvane_missing_packages() {
    local package
    for package in "${QUORVANE_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            printf '%s\n' "$package"
        fi
    done
}

# Installs what is missing: as root, or through sudo when it needs no password. Otherwise says
# what to run and fails.
quorvane_install_packages() {
    local missing
    mapfile -t missing < <(quorvane_missing_packages)
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo -n)
        else
            echo "Quorvane needs these Debian packages: ${missing[*]}" >&2
            echo "Install them with:" >&2
            echo "  sudo apt-get install -y ${missing[*]}" >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        -o Dpkg::Use-Pty=0 "${missing[@]}" </dev/null
}

# Configures and builds with a CMake preset (dev or ci); further arguments go to the build
# (e.g. --target quorvane).
quorvane_build() {
    local preset="$1"
    shift
    cmake --preset "$preset" -S "$quorvane_root"
    cmake --build --preset "$preset" "$@"
}
