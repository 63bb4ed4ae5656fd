#!/usr/bin/env bash
# Builds the Debian package and checks it the way Debian checks packages, then installs it on this
# machine with apt, uses the installed programs, manual and completion, and purges it again:
# afterwards no file of it may be left and no package may have come or gone.
#   bash scripts/package-test.sh          (as root, or with sudo; scripts/test.sh calls it)
# The machine is left as it was found: a blinkvale package installed before is refused (the test
# would remove it), and an interrupted run still purges what it installed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

bash scripts/install-deps.sh

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
if dpkg-query -W -f='${Status}' blinkvale 2> /dev/null | grep -q "installed"; then
    fail "a blinkvale package is installed already; this test would replace and remove it"
fi

echo "== package build (Debian's hardening flags, no tests)"
build=build-pkg
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLINKVALE_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" > /dev/null
cmake --build "$build" -j "$(nproc)" --target blinkvale blinkvale-cli blinkvale_package_files
rm -f "$build"/blinkvale_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack -G DEB"; }
version=$(sed -n 's/^project(Blinkvale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/blinkvale_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "$deb was not made (made: $(ls "$build"/*.deb 2> /dev/null))"
echo "$deb: $(dpkg-deb -f "$deb" Depends)"

echo "== lintian"
# Errors and warnings fail; the informational tags we keep are listed in docs/packaging.md.
if ! lintian --fail-on error,warning "$deb" > "$build/lintian.log" 2>&1; then
    cat "$build/lintian.log"
    fail "lintian"
fi
grep -v '^running with root privileges' "$build/lintian.log" || true

echo "== desktop-file-validate, appstreamcli validate"
desktop-file-validate res/blinkvale.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$build/packaging/org.example.blinkvale.Blinkvale.metainfo.xml" ||
    fail "appstreamcli validate"

# What the package could leave behind: every path in the places packages write to (dpkg's and
# apt's own bookkeeping and caches aside, which record the history, not the program).
snapshot() {
    find /usr /etc /opt /var/lib -xdev \
        \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/ucf \) -prune -o -print |
        LC_ALL=C sort
}
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' | awk '$1 == "ii" {print $2}' | LC_ALL=C sort; }

work=$(mktemp -d)
installed_by_us=0
cleanup() {
    if [ "$installed_by_us" = 1 ]; then
        $SUDO apt-get purge -y -qq blinkvale > /dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

snapshot > "$work/files.before"
packages > "$work/packages.before"

echo "== apt-get install ./$deb"
installed_by_us=1
$SUDO apt-get install -y -qq "./$deb" > "$work/apt-install.log" 2>&1 ||
    { cat "$work/apt-install.log"; fail "apt-get install"; }
dpkg -L blinkvale > "$work/package.files"

# The installed programs, with a home and settings of their own so that nothing of the user's is
# read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" BLINKVALE_CONFIG_DIR="$work/cfg"
export BLINKVALE_UPDATE_URL=http://127.0.0.1:9/none
mkdir -p "$HOME" "$BLINKVALE_CONFIG_DIR"

echo "== installed blinkvale-cli simulate, evaluate"
[ "$(command -v blinkvale-cli)" = /usr/bin/blinkvale-cli ] || fail "blinkvale-cli is not /usr/bin/blinkvale-cli"
/usr/bin/blinkvale-cli simulate -o "$work/test.vft" --seed 11 --scotoma 10,5,3 > "$work/simulate.out" ||
    fail "simulate"
[ -s "$work/test.vft" ] || fail "simulate wrote no file"
/usr/bin/blinkvale-cli evaluate "$work/test.vft" --json > "$work/evaluate.json" || fail "evaluate"
python3 - "$work/evaluate.json" << 'EOF' || fail "evaluate gave no results"
import json, sys
d = json.load(open(sys.argv[1]))
flat = lambda v: [x for row in v for x in flat(row)] if isinstance(v, list) else [v]
cells = flat(d["maps"]["sensitivity"])
assert d["nhits"] > 0, "no hits"
assert len(cells) == d["maps"]["W"] * d["maps"]["H"] > 0, "the map has not W x H cells"
assert max(cells) > min(cells), "a flat map"
EOF
echo "simulate and evaluate: $(wc -c < "$work/test.vft") bytes, $(wc -c < "$work/evaluate.json") bytes of results"

echo "== installed blinkvale --version, and its main window under Xvfb"
want=$(/usr/bin/blinkvale-cli --version)
got=$(xvfb-run -a /usr/bin/blinkvale --version) || fail "blinkvale --version"
[ "$got" = "$want" ] || fail "blinkvale --version says '$got', blinkvale-cli --version '$want'"
echo "$got"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    /usr/bin/blinkvale > "$1/gui.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        if xdotool search --name "^Blinkvale" > /dev/null 2>&1; then
            kill "$pid"; wait "$pid" 2> /dev/null; exit 0
        fi
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.2
    done
    kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null
    exit 1' _ "$work" || { cat "$work/gui.log"; fail "the installed blinkvale opened no main window"; }
echo "the main window opened"

echo "== manual pages"
page=$(man -w blinkvale-cli) || fail "man -w blinkvale-cli finds no page"
[ "$page" = /usr/share/man/man1/blinkvale-cli.1.gz ] || fail "man -w blinkvale-cli gives $page"
man -w blinkvale > /dev/null || fail "man -w blinkvale finds no page"
python3 packaging/helptree.py check-man /usr/bin/blinkvale-cli "$page" || fail "blinkvale-cli's page and --help differ"
python3 packaging/helptree.py check-man /usr/bin/blinkvale "$(man -w blinkvale)" || fail "blinkvale's page and --help differ"

echo "== bash completion"
completion=/usr/share/bash-completion/completions/blinkvale-cli
bash -c "set -e; source $completion" || fail "sourcing $completion"
# bash-completion's loader finds it by the command's name, as in an interactive shell.
bash -c 'source /usr/share/bash-completion/bash_completion
         __load_completion blinkvale-cli && complete -p blinkvale-cli' > /dev/null ||
    fail "bash-completion does not load a completion for blinkvale-cli"
bash packaging/completion/completion-test.sh "$completion" || fail "completion"

echo "== desktop entry, file type, AppStream as installed"
desktop-file-validate /usr/share/applications/org.example.blinkvale.Blinkvale.desktop || fail "installed desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.example.blinkvale.Blinkvale.metainfo.xml ||
    fail "installed metainfo"
[ -f /usr/share/mime/application/x-blinkvale-vft.xml ] || fail "the .vft type is not in the MIME database"
grep -q 'application/x-blinkvale-vft=org.example.blinkvale.Blinkvale.desktop' \
    /usr/share/applications/mimeinfo.cache || fail "the desktop database does not open .vft with Blinkvale"

echo "== apt-get purge -y blinkvale"
$SUDO apt-get purge -y -qq blinkvale > "$work/apt-purge.log" 2>&1 || { cat "$work/apt-purge.log"; fail "apt-get purge"; }
installed_by_us=0
# Packages apt brought in for it (none where scripts/install-deps.sh ran) go again.
packages > "$work/packages.after"
brought=$(comm -13 "$work/packages.before" "$work/packages.after")
if [ -n "$brought" ]; then
    echo "removing what apt installed with it: $brought"
    # shellcheck disable=SC2086
    $SUDO apt-get purge -y -qq $brought > /dev/null
    packages > "$work/packages.after"
fi
diff "$work/packages.before" "$work/packages.after" || fail "packages came or went"
snapshot > "$work/files.after"
if ! diff "$work/files.before" "$work/files.after" > "$work/files.diff"; then
    cat "$work/files.diff"
    fail "the file list differs after the purge"
fi
echo "purged: the $(grep -c . "$work/package.files") paths of the package are gone, the file list is as before"
echo "== package test passed"
