#!/bin/sh
# Makes the manual page of a built program from its own --help (every command's, through
# helptree.py) and an include file, with help2man; writes it gzipped as Debian wants it.
#   make-manpage.sh PROGRAM INCLUDE.h2m DESCRIPTION OUT.1.gz
# SOURCE_DATE_EPOCH (the release date) makes the page's date, so the page is reproducible.
set -eu
program=$1 include=$2 description=$3 out=$4
here=$(cd "$(dirname "$0")/.." && pwd)  # packaging/
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# help2man asks NAME --help and NAME --version; it is given a stand-in of the program's name
# that answers with the help of every command and a version line in the form it parses.
version=$("$program" --version | head -n 1 | awk '{print $NF}')
python3 "$here/helptree.py" help-all "$program" > "$work/help.txt"
cat > "$work/$name" <<EOS
#!/bin/sh
if [ "\$1" = "--version" ]; then
  echo "$name (Blinkvale II) $version"
else
  cat "$work/help.txt"
fi
EOS
chmod +x "$work/$name"
PATH="$work:$PATH" help2man --no-info --no-discard-stderr --section 1 \
  --name "$description" --include "$include" --output "$work/$name.1" "$name"
gzip -9n < "$work/$name.1" > "$out.tmp"
mv "$out.tmp" "$out"
