#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The CUPS queue that the printing test prints through: TimbralPDF, a cups-pdf
# printer that writes every job as a PDF file into a folder of the test's choosing,
# made the system's default printer while the test runs.
#
#   cups_queue.sh up FOLDER
#       Starts the scheduler when it is not running, creates the queue and makes it
#       the default. Prints "cupsd=PID" when it started the scheduler itself and
#       "previous=NAME" with the default printer it replaced (empty if none).
#       Exits with 77 and the reason on its last line when it cannot be done here.
#   cups_queue.sh down PREVIOUS [PID]
#       Removes the queue, makes PREVIOUS the default again and stops the
#       scheduler PID that "up" started.
set -u
export LC_ALL=C

queue=TimbralPDF
# cups-pdf reads /etc/cups/cups-pdf-NAME.conf for a device cups-pdf:/NAME, so the
# queue gets its own output folder and the shared cups-pdf.conf stays untouched.
instance=timbral
conf=/etc/cups/cups-pdf-$instance.conf

skip() {
    echo "$*"
    exit 77
}

running() {
    [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]
}

up() {
    folder=$1
    [ "$(id -u)" = 0 ] || skip "not root: cannot start the CUPS scheduler or add a printer"
    for tool in cupsd lpadmin lpstat lpinfo; do
        command -v "$tool" >/dev/null 2>&1 ||
            skip "$tool is not installed (Debian packages cups, cups-client)"
    done
    [ -x /usr/lib/cups/backend/cups-pdf ] ||
        skip "the cups-pdf backend is not installed (Debian package printer-driver-cups-pdf)"

    if ! running; then
        # The scheduler outlives a test that is cut short: it must not keep the
        # test's descriptors, such as the lock that the printing tests share.
        cupsd -f </dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- &
        pid=$!
        echo "cupsd=$pid"
        tries=0
        until running; do
            kill -0 "$pid" 2>/dev/null || skip "the CUPS scheduler does not start here"
            tries=$((tries + 1))
            if [ "$tries" -gt 150 ]; then
                kill "$pid"
                skip "the CUPS scheduler did not answer within 15 s"
            fi
            sleep 0.1
        done
    fi

    previous=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
    # Left behind by a run that was cut short: not a default to give back.
    [ "$previous" = "$queue" ] && previous=
    echo "previous=$previous"

    model=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_opt\.ppd/ { print $1; exit }')
    [ -n "$model" ] || model=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ { print $1; exit }')
    [ -n "$model" ] || skip "CUPS offers no cups-pdf printer model"

    printf 'Out %s\nAnonDirName %s\n' "$folder" "$folder" >"$conf" || exit 1
    # pdftocairo turns the job into PostScript with real fonts, so that the PDF that
    # cups-pdf makes of it still has its text for pdftotext.
    lpadmin -p "$queue" -E -v "cups-pdf:/$instance" -m "$model" \
        -o pdftops-renderer-default=pdftocairo 2>/dev/null || exit 1
    lpadmin -d "$queue" || exit 1
}

down() {
    previous=${1:-}
    pid=${2:-}
    lpadmin -x "$queue" 2>/dev/null
    rm -f "$conf"
    [ -n "$previous" ] && lpadmin -d "$previous"
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
            tries=$((tries + 1))
            sleep 0.1
        done
    fi
    return 0
}

case "${1:-}" in
up) up "${2:?folder}" ;;
down) down "${2:-}" "${3:-}" ;;
*)
    echo "usage: $0 up FOLDER | down PREVIOUS [PID]" >&2
    exit 2
    ;;
esac
