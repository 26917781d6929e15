# Shared by the scripts: installing what is missing, and building.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages run|test|fuzz [PACKAGE...]: the list as far as the end of that section, and those named.
install_packages() {
    local last='/^\[test\]/Q' package missing=() as_root=()
    [ "$1" = test ] && last='/^\[fuzz\]/Q'
    [ "$1" = fuzz ] && last=
    for package in $(sed -n "$last; /^\[/d; s/#.*//; p" "$root/scripts/packages.txt") "${@:2}"; do
        [ "$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    echo "Installing ${missing[*]}"
    if [ "$(id -u)" != 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Installing them needs root: run, as root, $root/scripts/install-packages ${missing[*]}" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    "${as_root[@]}" "$root/scripts/install-packages" "${missing[@]}"
}

# build TARGET...: the release build in build/.
build() {
    cmake -S "$root" --preset release ${CI:+-DQL_WERROR=ON} --log-level=WARNING
    cmake --build "$root/build" --parallel "$(nproc)" --target "$@"
}
