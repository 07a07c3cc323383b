# Shared by ./run and ./check: installs what is missing and builds into build/.
# Sourced, not run; expects QUARN_PACKAGES to name any extra Debian packages wanted.

quarn_say() { printf '\033[1m==> %s\033[0m\n' "$*"; }

quarn_install_missing() {
    local wanted=(cmake make g++ qtbase5-dev qtbase5-dev-tools fonts-dejavu-core
                  desktop-file-utils libxml2-utils clang libclang-rt-14-dev ${QUARN_PACKAGES:-})
    local missing=()
    local pkg
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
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

# quarn_build [folder [cmake options...]]: configures and builds into build/ (or the folder
# given), passing on the options and any in QUARN_CMAKE_ARGS (CI sets -DQUARN_WERROR=ON there).
quarn_build() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    local dir="$root/${1:-build}"
    shift || true
    local extra=()
    read -r -a extra <<< "${QUARN_CMAKE_ARGS:-}"
    quarn_say "Configuring with CMake into $dir"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@" >/dev/null ||
        return 1
    quarn_say "Building"
    cmake --build "$dir" --parallel "$(nproc 2>/dev/null || echo 2)"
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
