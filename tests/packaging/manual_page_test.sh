#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page as man shows it covers the whole program: the window's three
# pages, each with its own entry, and every command-line option (those the
# program's own usage names, and those of the parts and refine features) with an
# entry of its own that gives an example using it.
#
#   manual_page_test.sh TIMBRAL.1 TIMBRAL
set -euo pipefail
page=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# man-db reads the page as a user's system does; without it there is nothing to read.
command -v man >/dev/null || { echo "manual_page_test: SKIP: man (man-db) is not installed"; exit 77; }
failed=0
fail() {
    printf 'manual_page_test: %s\n' "$@" >&2
    failed=1
}

LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" \
    >"$work/man.txt" 2>"$work/man.err" || { cat "$work/man.err" >&2; exit 1; }
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"

# The text of a section: from its heading to the next one (headings start a line).
section() { awk -v h="$1" '/^[^ ]/ { on = ($0 == h); next } on' "$work/man.txt"; }
section ОКНО >"$work/window"
section ПАРАМЕТРЫ >"$work/options"

grep -q 'состоит из трёх страниц' "$work/window" || fail "ОКНО does not say the window has three pages"
for name in Выпрямитель Стабилизатор Зависимости Моделирование Уточнить Спецификация; do
    grep -qx "       $name" "$work/window" || fail "ОКНО has no entry «$name»"
done

# An entry of ПАРАМЕТРЫ: its tag at 7 columns, its body indented further.
entry() {
    awk -v o="$1" '
        /^       [^ ]/ { tag = substr($0, 8); sub(/ .*/, "", tag); sub(/[[=].*/, "", tag);
                         on = (tag == o) }
        on' "$work/options"
}
"$program" --help >"$work/usage" || { echo "manual_page_test: $program --help failed" >&2; exit 1; }
options=$(grep -oE -- '--[a-z][a-z-]*' "$work/usage" | sort -u)
options+=$'\n--refine\n--parts\n--series\n--mains-tolerance\n--cap-tolerance\n--montecarlo\n--seed'
count=0
for option in $(sort -u <<<"$options"); do
    count=$((count + 1))
    entry "$option" >"$work/entry"
    if [ ! -s "$work/entry" ]; then
        fail "ПАРАМЕТРЫ has no entry for $option"
        continue
    fi
    # The example: a command line after «Например:» that uses the option.
    awk '/Например:/ { on = 1; next } on' "$work/entry" | grep -qE -- "^ +timbral .*$option([= ]|$)" ||
        fail "the entry for $option gives no example using it:" "$(cat "$work/entry")"
done
[ "$count" -ge 19 ] || fail "only $count options found in the usage and the list"
[ "$failed" = 0 ] && echo "manual_page_test: $count options, each with an example; three pages"
exit "$failed"
