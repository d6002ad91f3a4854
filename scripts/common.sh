# Shared by the scripts beside it; not a command of its own.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_packages=(g++ cmake ninja-build pkgconf libace-dev libfmt-dev libspdlog-dev libsqlite3-dev libpq-dev)

# Installs those of the named Debian packages that are missing.
install_packages() {
    if ! command -v dpkg-query >/dev/null; then
        echo "Not a Debian system; assuming that these are installed: $*" >&2
        return
    fi
    local package missing=() as_root=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq </dev/null >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >&2
}

# build PRESET [TARGET...]: builds into build/PRESET, and shows the build's output only when it fails.
build() {
    local preset=$1 folder=$root/build/$1
    shift
    mkdir -p "$folder"
    [[ -f $folder/build.ninja ]] || echo "Building in build/$preset; the first time takes a few minutes." >&2
    (
        cd "$root" &&
            { [[ -f $folder/build.ninja ]] || cmake --preset "$preset"; } &&
            cmake --build --preset "$preset" ${1:+--target "$@"}
    ) </dev/null >"$folder/build.log" 2>&1 || {
        cat "$folder/build.log" >&2
        return 1
    }
}

# start_postgresql [SETTING...]: a throw-away server that lasts as long as the calling script.
# Its connection string is left in ALARMSTORE_POSTGRESQL.
start_postgresql() {
    postgresql_folder=$(mktemp -d)
    trap '"$root/scripts/postgresql" stop "$postgresql_folder"; rm -rf "$postgresql_folder"' EXIT
    ALARMSTORE_POSTGRESQL=$("$root/scripts/postgresql" start "$postgresql_folder" "$@")
    export ALARMSTORE_POSTGRESQL
}
