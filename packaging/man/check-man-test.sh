#!/bin/sh
# The man-page check really notices drift: a page with one option taken out, and one with a
# command the program does not have, are both refused; the page as built is accepted.
#   check-man-test.sh BLINKVALE-CLI PAGE.1.gz
set -eu
program=$1 page=$2
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dc "$page" > "$work/page.1"

python3 "$here/helptree.py" check-man "$program" "$work/page.1" > /dev/null ||
  { echo "FAIL: the page as built is refused"; exit 1; }

# Without the tag line of --fixation-sd (the line after its .TP).
awk '/^\.TP$/ { tp = NR } !(tp == NR - 1 && /fixation/)' "$work/page.1" > "$work/less.1"
grep -q 'fixation\\-sd' "$work/page.1" || { echo "FAIL: the page has no --fixation-sd to take out"; exit 1; }
if grep -q 'fixation\\-sd' "$work/less.1"; then echo "FAIL: --fixation-sd not taken out"; exit 1; fi
if python3 "$here/helptree.py" check-man "$program" "$work/less.1" > "$work/less.out"; then
  echo "FAIL: a page without --fixation-sd is accepted"; exit 1
fi
grep -q 'simulate: option --fixation-sd in --help, not in the man page' "$work/less.out" ||
  { echo "FAIL: the missing option is not named:"; cat "$work/less.out"; exit 1; }

# With a command of its own.
sed 's/^\.SH "COMMAND INFO"$/.SH "COMMAND INFO"\n.PP\nx\n.SH "COMMAND FROBNICATE"\n.TP\n\\fB\\-\\-all\\fR\nx/' \
  "$work/page.1" > "$work/more.1"
if python3 "$here/helptree.py" check-man "$program" "$work/more.1" > "$work/more.out"; then
  echo "FAIL: a page with a command the program lacks is accepted"; exit 1
fi
grep -q 'command frobnicate: in the man page, not in --help' "$work/more.out" ||
  { echo "FAIL: the extra command is not named:"; cat "$work/more.out"; exit 1; }
echo "the man-page check accepts the built page and refuses both altered ones"
