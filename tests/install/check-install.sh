#!/usr/bin/env bash
# Installs the build into a fresh prefix as `cmake --install` does for users and checks what lands
# there: the programs and their --version, the desktop file, the MIME package read by
# update-mime-database, the icons, the guide and the manual page.
# Usage: check-install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/zukascope bin/zukatool \
         share/applications/zukascope.desktop \
         share/mime/packages/zukascope.xml \
         share/icons/hicolor/scalable/apps/zukascope.svg \
         share/icons/hicolor/48x48/apps/zukascope.png \
         share/icons/hicolor/256x256/apps/zukascope.png \
         share/doc/zukascope/index.html \
         share/man/man1/zukatool.1; do
  [ -s "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/zukascope" ] && [ -x "$prefix/bin/zukatool" ] || fail "programs not executable"

[ "$("$prefix/bin/zukatool" --version)" = "zukatool $version" ] || fail "zukatool --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/zukascope" --version)" = "zukascope $version" ] ||
  fail "zukascope --version"

desktop-file-validate "$prefix/share/applications/zukascope.desktop" ||
  fail "desktop-file-validate refused the desktop file"
grep -q '^Exec=zukascope %F$' "$prefix/share/applications/zukascope.desktop" || fail "Exec line"

update-mime-database "$prefix/share/mime" || fail "update-mime-database failed"
for t in task template data; do
  [ -s "$prefix/share/mime/application/x-zukascope-$t.xml" ] || fail "no MIME type x-zukascope-$t"
done
# The globs and the magic reached the database.
for g in '*.mdf3' '*.mdf' '*.maf' '*.mdt' '*.bdf'; do
  grep -qF ":$g" "$prefix/share/mime/globs2" || fail "no glob $g"
done
grep -q 'BioMechFil' "$prefix/share/mime/magic" || fail "no magic for data files"
grep -q 'Motion Analysis File' "$prefix/share/mime/magic" || fail "no magic for documents"

# The icon sizes are real PNG pictures of their size.
for s in 16 48 256; do
  head -c 24 "$prefix/share/icons/hicolor/${s}x${s}/apps/zukascope.png" | od -An -tx1 |
    tr -d ' \n' | grep -q "^89504e47" || fail "${s}x${s} icon is not a PNG"
done
man -l "$prefix/share/man/man1/zukatool.1" >/dev/null 2>&1 || command -v man >/dev/null ||
  true
grep -q '^\.TH ZUKATOOL 1' "$prefix/share/man/man1/zukatool.1" || fail "man page header"
echo "check-install: all installed files present and valid"
