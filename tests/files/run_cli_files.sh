#!/usr/bin/env bash
# The command-line tool against special and shared files: twenty concurrent `settings set` keep
# all twenty changes; a settings file that is a link stays one and keeps its mode; a named pipe
# given as a measurement or as the settings file is refused at once instead of waited on.
set -uo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BLINKVALE_CONFIG_DIR=$work/config
mkdir -p "$BLINKVALE_CONFIG_DIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Twenty keys, each set by its own process at the same time.
changes=(ucolflash1=1193046 ucolflash2=1193047 ucolflash3=1193048 ucolflash4=1193049
         ucolbackg1=2236962 ucolbackg2=2236963 ucolbackg3=2236964 ucolbackg4=2236965
         dyntidf=1234 lfldytime=1234 idynupd=77 nflashy=13 lfltime=123 icrsmax=11 icrsmin=5
         irepeatm=2 iautomode=0 idynmode=1 iautogrid=0 isphere=2)
"$cli" settings set nscan=2 || fail "first settings set"
pids=()
for change in "${changes[@]}"; do
  "$cli" settings set "$change" & pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "settings set (pid $pid) failed"; done
shown=$("$cli" settings show)
for change in "${changes[@]}"; do
  key=${change%%=*} value=${change#*=}
  grep -qx "$key $value" <<<"$shown" || fail "lost change $change (file has: $(grep "^$key " <<<"$shown"))"
done

# A linked settings file with mode 0600.
mkdir -p "$work/real"
mv "$BLINKVALE_CONFIG_DIR/Blinkvale.ini" "$work/real/Blinkvale.ini"
chmod 600 "$work/real/Blinkvale.ini"
ln -s "$work/real/Blinkvale.ini" "$BLINKVALE_CONFIG_DIR/Blinkvale.ini"
"$cli" settings set nflashy=9 || fail "settings set through a link"
[ -L "$BLINKVALE_CONFIG_DIR/Blinkvale.ini" ] || fail "the link was replaced by a file"
[ "$(stat -c %a "$work/real/Blinkvale.ini")" = 600 ] || fail "mode became $(stat -c %a "$work/real/Blinkvale.ini")"
grep -q "^nflashy 9" "$work/real/Blinkvale.ini" || fail "the link's target did not get the change"

# Named pipes: refused within seconds (a reader that waits is killed by timeout: status 124).
mkfifo "$work/pipe.vft"
timeout 10 "$cli" info "$work/pipe.vft" >/dev/null 2>"$work/err"
status=$?
[ $status -ne 124 ] || fail "info waited on a named pipe"
[ $status -ne 0 ] || fail "info accepted a named pipe"
grep -q "named pipe" "$work/err" || fail "info did not say it was given a named pipe: $(cat "$work/err")"
rm "$BLINKVALE_CONFIG_DIR/Blinkvale.ini"
mkfifo "$BLINKVALE_CONFIG_DIR/Blinkvale.ini"
timeout 10 "$cli" settings show >/dev/null 2>&1
[ $? -ne 124 ] || fail "settings show waited on a named pipe"
timeout 10 "$cli" settings set nscan=3 >/dev/null 2>"$work/err"
status=$?
[ $status -ne 124 ] || fail "settings set waited on a named pipe"
[ $status -ne 0 ] || fail "settings set replaced a named pipe"
[ -p "$BLINKVALE_CONFIG_DIR/Blinkvale.ini" ] || fail "the named pipe was replaced"

[ $failures -eq 0 ] && echo "all file checks passed"
exit $((failures > 0))
