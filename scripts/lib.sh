# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/run and scripts/test: the Debian packages Quorvane needs to build, run and
# test, and how to get them. Sourced, not run.

# What building and running need: scripts/run installs only these.
QUORVANE_PACKAGES=(
    # build (librsvg2-bin renders the icon's sizes; python3 because every configure reads the
    # test tree too)
    cmake g++ ninja-build pkg-config librsvg2-bin python3
    qt6-base-dev libpulse-dev qt6-qpa-plugins
    libboost-dev liblo-dev libqrencode-dev libmosquitto-dev
    libx11-dev libxss-dev libgl-dev
    # Wayland: the compositor's idle-inhibit protocol (wayland-scanner, its XML), Qt's native
    # interface for the program's surfaces, Qt's Wayland plugin
    libwayland-dev wayland-protocols qt6-base-private-dev qt6-wayland
    # run: fonts metric-compatible with the ones the windows name; the sound output
    fonts-liberation2 libpulse0 libqrencode4 libmosquitto1
)

# What the tests add: scripts/test installs these as well.
QUORVANE_TEST_PACKAGES=(
    # e2e tests: the venue's MQTT broker, its clients, and a CA of the test's own for TLS
    mosquitto mosquitto-clients python3-paho-mqtt openssl
    # e2e tests: X server, window manager, input, screenshots, sound server, session bus
    xvfb openbox xdotool x11-utils x11-xserver-utils imagemagick libxtst-dev
    pulseaudio pulseaudio-utils dbus dbus-daemon util-linux
    # e2e tests: the desktops' window managers (GNOME, KDE, Xfce) and a desktop panel with a strut
    mutter kwin-x11 kwin-style-breeze xfwm4 tint2
    # e2e tests: the sound server of Debian's desktop, PipeWire with its session manager and its
    # PulseAudio server
    pipewire pipewire-pulse wireplumber
    # e2e tests: stand-ins for desktop services on the session bus
    python3-dbus python3-gi
    # e2e tests: Wayland desktops (headless sway and mutter with XWayland; pictures, keys, and
    # one frame of mutter's screen cast through GStreamer)
    sway xwayland grim wtype gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
    # the tests' own default face (tests/support/fonts.conf names it and fonts-liberation2)
    fonts-dejavu-core
    # what desktops bring and the tests must not depend on: Noto as the default face, a portal
    # activatable on the session bus (the tests' fonts and bus leave both out)
    fonts-noto-core xdg-desktop-portal
    # e2e tests: what a screen reader would read, over AT-SPI (read with Debian's own python3)
    at-spi2-core gir1.2-atspi-2.0 python3-gi
    # e2e tests of the remote control: real clients (curl, a WebSocket client, oscsend/oscdump)
    curl python3-websockets liblo-tools
    # e2e tests: a hostile network on loopback (slow clients, a flood of requests)
    slowhttptest wrk
    # e2e tests: the count in a browser (headless Chromium over WebDriver) in a network namespace
    chromium chromium-driver python3-selenium iproute2
    # checks of the installed files and of the Debian package
    desktop-file-utils appstream man-db groff-base dpkg-dev file lintian
    # fuzzing (libFuzzer and clang's sanitizer runtimes); a busy core for the suite under load
    clang libclang-rt-14-dev stress-ng
)

# npm's clients (osc.js, axe-core) are fetched by the tests. A Node.js from elsewhere carries its
# own npm and refuses Debian's, so Debian's is asked for only where there is none.
if ! command -v npm >/dev/null 2>&1; then
    QUORVANE_TEST_PACKAGES+=(nodejs npm)
fi

quorvane_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Prints those of the named packages that are not installed.
quorvane_missing_packages() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            printf '%s\n' "$package"
        fi
    done
}

# Installs those of the named packages that are missing: as root, or through sudo when it needs
# no password. Otherwise says what to run and fails.
quorvane_install_packages() {
    local missing
    mapfile -t missing < <(quorvane_missing_packages "$@")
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
