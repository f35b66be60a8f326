#!/usr/bin/env bash
# Checks the Debian package `make deb` built: lintian, the desktop entry and the
# AppStream metainfo, then install, use and purge in a fresh Debian root.
#
#   scripts/check-package.sh [DEB] [--root FOLDER] [--suite SUITE]
#
# DEB defaults to build/deb/vandrelkast_*_amd64.deb. The fresh root is made with
# debootstrap (minbase; it needs root and the network) in a temporary folder, removed
# afterwards; --root names one made earlier (debootstrap --variant=minbase SUITE FOLDER),
# of which the check uses a copy. CI does not run this: it needs a fresh root.
set -euo pipefail

deb="" root="" base="" suite=bookworm
while [ $# -gt 0 ]; do
  case "$1" in
    --root) base=$2; shift 2 ;;
    --suite) suite=$2; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "check-package: unknown option $1" >&2; exit 2 ;;
    *) deb=$1; shift ;;
  esac
done
if [ -z "$deb" ]; then
  deb=$(find build/deb -maxdepth 1 -name 'vandrelkast_*_amd64.deb' 2>/dev/null | sort | tail -n 1)
fi
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "check-package: no package; run 'make deb' first" >&2
  exit 2
fi
deb=$(realpath "$deb")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

echo "== $deb"
echo "== lintian"
if lintian --fail-on error --display-info "$deb"; then pass "lintian: no errors"; else fail "lintian reports errors"; fi

echo "== contents"
unpacked=$(mktemp -d)
mounted=""
cleanup() {
  if [ -n "$mounted" ]; then umount "$mounted" 2>/dev/null || true; fi
  rm -rf "$unpacked"
  if [ -n "$root" ]; then rm -rf "$root" "$root.debootstrap.log"; fi
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$unpacked"
for cmd in vandrelkast vkscan vksig vkrepair vkinfo vklog vksubmit; do
  [ -x "$unpacked/usr/bin/$cmd" ] || fail "/usr/bin/$cmd missing"
  [ -f "$unpacked/usr/share/man/man1/$cmd.1.gz" ] || fail "man page of $cmd missing"
  [ -f "$unpacked/usr/share/bash-completion/completions/$cmd" ] || fail "completion of $cmd missing"
done
for f in usr/share/vandrelkast/signatures.dat usr/share/icons/hicolor/scalable/apps/vandrelkast.svg \
         usr/share/icons/hicolor/48x48/apps/vandrelkast.png usr/share/icons/hicolor/256x256/apps/vandrelkast.png; do
  [ -f "$unpacked/$f" ] || fail "/$f missing"
done
[ -n "$(ls -A "$unpacked/usr/share/vandrelkast/killers" 2>/dev/null)" ] || fail "no killers"
[ "$failures" = 0 ] && pass "commands, man pages, completion, database, killers, icons"
if desktop-file-validate "$unpacked/usr/share/applications/vandrelkast.desktop"; then
  pass "desktop-file-validate"
else fail "desktop-file-validate"; fi
if appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml; then
  pass "appstreamcli validate --no-net"
else fail "appstreamcli validate"; fi

echo "== fresh $suite root"
if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
  fail "the fresh-root check needs root and debootstrap (apt-get install debootstrap)"
  echo "check-package: $failures failure(s)"
  exit 1
fi
root=$(mktemp -d /var/tmp/vk-root.XXXXXX)
if [ -n "$base" ]; then
  [ -x "$base/usr/bin/apt-get" ] || { fail "$base is no Debian root"; exit 1; }
  cp -a "$base/." "$root/"
else
  debootstrap --variant=minbase "$suite" "$root" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log"; fail "debootstrap"; exit 1; }
fi
mount -t proc proc "$root/proc" && mounted="$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
                   DEBIAN_FRONTEND=noninteractive "$@"; }
before=$(mktemp)
in_root find /usr | sort >"$before"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root apt-get update -q >/dev/null
if in_root apt-get install -y -q --no-install-recommends "/tmp/$name" >"$root/tmp/install.log" 2>&1; then
  pass "apt-get install ./$name ($(grep -c '^Setting up' "$root/tmp/install.log") packages set up)"
else tail -n 20 "$root/tmp/install.log"; fail "apt-get install"; fi

check() {
  local what=$1; shift
  local out
  if out=$(timeout 60 chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root QT_QPA_PLATFORM=offscreen "$@" 2>&1); then
    pass "$what: $(printf '%s' "$out" | head -n 1)"
  else fail "$what (exit $?): $out"; fi
}
check "vkscan --version" vkscan --version
check "vandrelkast --version" vandrelkast --version
killer="/usr/share/vandrelkast/killers/Restore System Tools.vki"
check "vkrepair on a killer, simulated registry" vkrepair --target store:/tmp/vkstore "$killer"
# A fresh root has no Wine prefix: its registry repairs are skipped and said to be.
out=$(timeout 60 chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root vkrepair "$killer" 2>&1) && code=0 || code=$?
if [ "$code" = 3 ] && grep -q '^Skipped: .*(This computer has no Windows registry' <<<"$out"; then
  pass "vkrepair on this computer without Wine: exit 3, $(grep -c '^Skipped: ' <<<"$out") registry actions skipped"
else fail "vkrepair on this computer without Wine (exit $code): $out"; fi
# shellcheck disable=SC2016  # the EICAR test string, dollar signs included
printf 'X5O!P%%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$root/tmp/eicar.com"
if out=$(timeout 60 chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root vkscan /tmp/eicar.com 2>&1); then
  fail "vkscan finds nothing in the EICAR file"
else
  code=$?
  if [ "$code" = 1 ]; then pass "vkscan with the installed database: $(printf '%s' "$out" | head -n 1)"
  else fail "vkscan exit $code: $out"; fi
fi
check "man vkscan" sh -c 'zcat /usr/share/man/man1/vkscan.1.gz | head -n 1'

in_root apt-get purge -y -q vandrelkast >/dev/null 2>&1 || fail "apt-get purge vandrelkast"
in_root apt-get autoremove --purge -y -q >/dev/null 2>&1 || fail "apt-get autoremove --purge"
after=$(mktemp)
in_root find /usr | sort >"$after"
left=$(comm -13 "$before" "$after")
rm -f "$before" "$after"
if [ -z "$left" ]; then
  pass "apt-get purge vandrelkast (and autoremove) leaves nothing under /usr"
else
  fail "left under /usr after purge:"
  printf '%s\n' "$left" | head -n 40
fi

echo "check-package: $failures failure(s)"
[ "$failures" = 0 ]
