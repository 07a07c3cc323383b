# Shared by ./run and ./check: installs what is missing and builds into build/.
# Sourced, not run; QUARN_PACKAGES may name extra Debian packages wanted.

quarn_say() { printf '\033[1m==> %s\033[0m\n' "$*"; }

# What building and running the program needs (DejaVu: the manual and the pictures it draws).
QUARN_RUN_PACKAGES=(cmake make g++ qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libreadstat-dev
                    libquazip1-qt5-dev fonts-dejavu-core)
# What only the tests need: the installed layout's checks (desktop-file-validate, xmllint), a real
# display and typing for the crash-backup test (Xvfb, xauth, xdotool), the fuzz harnesses (clang
# and its sanitizer and libFuzzer runtimes), the cluster tests (Slurm, munge, sshd, ssh).
QUARN_TEST_PACKAGES=(desktop-file-utils libxml2-utils xvfb xauth xdotool clang libclang-rt-14-dev
                     slurm-wlm munge openssh-server openssh-client)

# Installs what the program needs and the packages named as arguments, when missing.
quarn_install_missing() {
    local wanted=("${QUARN_RUN_PACKAGES[@]}" ${QUARN_PACKAGES:-} "$@")
    local missing=()
    local pkg
    # One query for all of them: a start should not wait on a dozen package look-ups.
    local installed
    installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
                    awk '/ install ok installed$/ {print $1}' || true)
    for pkg in "${wanted[@]}"; do
        if ! grep -qx "$pkg" <<<"$installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        quarn_say "All needed Debian packages are installed"
        return 0
    fi
    quarn_say "Installing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Please install them as root, then run this again:" >&2
            echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
            return 1
        fi
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Builds the named targets, or everything when none is named, into build/ (or QUARN_BUILD_DIR).
# Configures only when that folder has never been configured for this source tree, or when
# QUARN_CMAKE_ARGS names options to pass on (CI sets -DQUARN_WERROR=ON there); after that the
# build itself re-runs CMake whenever a CMakeLists.txt changed.
quarn_build() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    local dir="$root/${QUARN_BUILD_DIR:-build}"
    local cache="$dir/CMakeCache.txt"
    local options=()
    read -r -a options <<<"${QUARN_CMAKE_ARGS:-}"
    if [ ! -f "$cache" ] || ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$cache" ||
        [ ${#options[@]} -gt 0 ]; then
        quarn_say "Configuring with CMake into $dir"
        cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null ||
            return 1
    fi
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    quarn_say "Building${1:+ $*}"
    cmake --build "$dir" --parallel "$(nproc 2>/dev/null || echo 2)" "${targets[@]}"
}

# What the sanitizers need at run time (also while the build runs its own tools).
quarn_sanitizer_env() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    # Qt's libraries have no frame pointers: only the slow unwinder gives the whole stack of an
    # allocation, which the leak suppressions need to tell Qt's own leaks from ours.
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:malloc_context_size=30"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
}
