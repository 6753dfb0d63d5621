#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installation as `cmake --install` lays it out, in a folder of its own: bin/
# holds `timbral` alone; the window program and the PDF helper sit in
# libexec/timbral/, where the installed `timbral` finds them without the build
# folder; `timbral` links no Qt library and loads none to calculate; no timbral-cli.
#
#   tests/cli/installed.sh CMAKE BUILD_FOLDER
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
window=
cleanup() {
    if [ -n "$window" ]; then
        kill "$window" 2>/dev/null || true
        wait "$window" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    printf 'installed: %s\n' "$@" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$work/usr" >"$work/log" 2>&1 ||
    fail "cmake --install failed:" "$(cat "$work/log")"
usr=$work/usr

bins=$(find "$usr/bin" -mindepth 1 -printf '%f\n' | sort)
[ "$bins" = timbral ] || fail "bin/ should hold timbral alone, it holds:" "$bins"
helpers=$(find "$usr/libexec/timbral" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$helpers" = "timbral-pdf timbral-spread timbral-window " ] ||
    fail "libexec/timbral/ should hold timbral-pdf, timbral-spread and timbral-window, it holds: $helpers"
cli=$(find "$work" -name 'timbral-cli*')
[ -z "$cli" ] || fail "timbral-cli is installed:" "$cli"

needed=$(readelf -d "$usr/bin/timbral" | grep NEEDED || true)
if grep -qi 'libqt' <<<"$needed"; then fail "timbral links Qt:" "$needed"; fi
loaded=$(env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=libs "$usr/bin/timbral" inductive 2>&1 >/dev/null)
grep -q 'libc.so' <<<"$loaded" || fail "LD_DEBUG had no effect:" "$loaded"
if grep -q 'libQt6' <<<"$loaded"; then
    fail "timbral inductive loads Qt:" "$(grep 'libQt6' <<<"$loaded" | head -3)"
fi

# The PDF through the helper in libexec/timbral/: there is none beside timbral.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/timbral" inductive --pdf="$work/report.pdf" 2>&1) ||
    fail "timbral inductive --pdf failed:" "$out"
[ "$(head -c 5 "$work/report.pdf")" = "%PDF-" ] || fail "timbral --pdf wrote no PDF"

# No calculation named: the installed timbral becomes the window program of libexec.
QT_QPA_PLATFORM=offscreen "$usr/bin/timbral" -platform offscreen >/dev/null 2>&1 &
window=$!
image=
for _ in $(seq 1000); do
    image=$(readlink "/proc/$window/exe" || true)
    [ "$image" = "$usr/libexec/timbral/timbral-window" ] && break
    kill -0 "$window" 2>/dev/null || break
    sleep 0.01
done
[ "$image" = "$usr/libexec/timbral/timbral-window" ] ||
    fail "timbral started ${image:-nothing}, not $usr/libexec/timbral/timbral-window"
echo "installed: bin/timbral, libexec/timbral/{timbral-pdf,timbral-window}: ok"
