#!/bin/bash
# shellcheck disable=SC2016 # the bash -c scripts get their values as arguments
# Installs the built program the ways a user would and checks each:
#   - make install into the default prefix (~/.local), a run through the link,
#     make uninstall (which must remove exactly what install put there);
#   - a system-wide install, used by a user who cannot write to the program
#     folder: conversions with each typeface must work and write nothing there;
#   - the library of each install: a C program built with pkg-config against
#     the shared and the static library, and the Python module;
#   - pip install of the checkout into a fresh virtual environment, and the
#     package imported from another folder with no environment set;
#   - the Debian packages: their contents, and (as root) dpkg -i, conversions,
#     dpkg -r;
#   - the manual page renders without warnings and covers what it must.
# Usage: tests/install/run.sh [build-dir]   (after the build; CI runs it as root)
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
failures=0

cleanup() {
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
# check <description> <command...>: the command must succeed.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

make_quiet() { make -s -C "$top" BUILD="$build" "$@" >"$work/make.log" 2>&1; }

generated=(Wenkit.ini gb_1.ndx gb_2.ndx key2.ndx b5_1.ndx b5_2.ndx key1.ndx)
settingsKeys=(FixHtmlCharset AddBOMtoUTF8 Ignore HtmlType Agegbfix Ageb5fix Hashgbfix Hashb5fix)

# The program folder as the install left it: every file with its size, mode and
# modification time, and a digest of its content.
snapshot() {
  (cd "$1" && find . -printf '%p %s %m %T@\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# check_prepared <program-dir>: the settings are complete and both phrase sets
# have their index files, left read-only.
check_prepared() {
  local dir=$1 name key ok=0
  for name in "${generated[@]}"; do
    [ -f "$dir/$name" ] || { echo "  missing $dir/$name"; ok=1; }
  done
  for name in "${generated[@]:1}"; do
    [ -w "$dir/$name" ] && [ "$(id -u)" != 0 ] && { echo "  $name is writable"; ok=1; }
    [ "$(stat -c %a "$dir/$name")" = 444 ] || { echo "  $name has mode $(stat -c %a "$dir/$name")"; ok=1; }
  done
  for key in "${settingsKeys[@]}"; do
    grep -qi "^$key=" "$dir/Wenkit.ini" || { echo "  Wenkit.ini lacks $key"; ok=1; }
  done
  return $ok
}

# Inputs and the expected outputs, encoded by iconv as an independent
# reference. Character tables alone would give 頭發 and 幹淨: the traditional
# text shows that the phrase set was loaded and used.
if ! printf '头发 干净\n' | iconv -f UTF-8 -t GBK >"$work/gbk.txt" ||
  ! printf '頭髮 乾淨\n' | iconv -f UTF-8 -t BIG5 >"$work/big5.txt"; then
  echo "iconv cannot make the test inputs" >&2
  exit 1
fi
{ printf '\xef\xbb\xbf'; printf '头发 干净\n'; } >"$work/utf8.txt"

# Conversions with each typeface: options, input, expected output.
conversions=(
  "/o:BIG5|gbk.txt|big5.txt"
  "/o:GBK /f:S|big5.txt|gbk.txt"
  "/o:UTF8|gbk.txt|utf8.txt"
)

# convert_all <program> <label> [runner...]: each conversion in a fresh
# directory, run by the runner (e.g. runuser -u nobody --); the program must
# report the conversion and nothing else, and the output must be as expected.
convert_all() {
  local program=$1 label=$2
  shift 2
  local entry options input expected dir out rc
  for entry in "${conversions[@]}"; do
    IFS='|' read -r options input expected <<<"$entry"
    dir=$(mktemp -d -p "$work")
    chmod 777 "$dir"
    cp "$work/$input" "$dir/in.txt"
    chmod 666 "$dir/in.txt"
    # shellcheck disable=SC2086 # options are several words
    out=$(cd "$dir" && "$@" "$program" $options in.txt out.txt 2>&1)
    rc=$?
    if [ $rc -ne 0 ] || [ "$out" != "$(printf 'in.txt >> out.txt\n**** DONE! ****')" ]; then
      fail "$label: $options: exit $rc, output: $out"
    elif ! cmp -s "$dir/out.txt" "$work/$expected"; then
      fail "$label: $options: output differs from $expected"
    else
      pass "$label: $options"
    fi
  done
}

# The library as a user builds against it: a small C program
# (consumer/demo.c) compiled with pkg-config, linked with the shared library
# and, fully static, with the static one; the same program built by a CMake
# project through find_package(wenkit), against either library; and the
# Python module finding the library by itself.
demo="$top/tests/install/consumer/demo.c"

# check_library <prefix> <label>: builds and runs the demo against the install.
check_library() {
  local prefix=$1 label=$2 out
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  # shellcheck disable=SC2046 # pkg-config gives several words
  if ! cc "$demo" -o "$work/demo" -DPACKAGE_VERSION="\"$(pkg-config --modversion wenkit)\"" \
    $(pkg-config --cflags --libs wenkit) 2>"$work/cc.log"; then
    fail "$label: cc with pkg-config --cflags --libs wenkit: $(cat "$work/cc.log")"
  else
    check "$label: a C program built with pkg-config converts" \
      cmp -s <(LD_LIBRARY_PATH="$prefix/lib" "$work/demo") "$work/big5.txt"
  fi
  # shellcheck disable=SC2046
  if ! cc "$demo" -o "$work/demo-static" -static \
    $(pkg-config --cflags --static --libs wenkit) 2>"$work/cc.log"; then
    fail "$label: static link with pkg-config --static: $(cat "$work/cc.log")"
  else
    check "$label: the statically linked program converts" \
      cmp -s <("$work/demo-static") "$work/big5.txt"
  fi
  unset PKG_CONFIG_PATH
  rm -rf "$work/consumer"
  if ! cmake -S "$top/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/cmake.log" 2>&1 || ! cmake --build "$work/consumer" >>"$work/cmake.log" 2>&1; then
    fail "$label: a CMake project with find_package(wenkit): $(cat "$work/cmake.log")"
  else
    check "$label: find_package(wenkit), wenkit::wenkit: the program converts" \
      cmp -s <("$work/consumer/demo_shared") "$work/big5.txt"
    check "$label: find_package(wenkit), wenkit::wenkit_static: the program converts" \
      cmp -s <("$work/consumer/demo_static") "$work/big5.txt"
  fi
  out=$(env -u WENKIT_LIBRARY PYTHONPATH="$prefix/lib/python3/dist-packages" python3 -c \
    'import sys, wenkit; sys.stdout.buffer.write(wenkit.convert("头发 干净\n".encode("gbk"), "BIG5"))' \
    2>&1 | od -An -tx1)
  check "$label: the Python module finds the installed library" \
    test "$out" = "$(od -An -tx1 <"$work/big5.txt")"
}

# --- make install / uninstall into the default prefix ------------------------
home="$work/home"
prefix="$home/.local"
mkdir -p "$prefix/bin"
echo "not ours" >"$prefix/bin/other-tool"

if ! HOME="$home" make_quiet install; then
  fail "make install into ~/.local"
  cat "$work/make.log"
else
  pass "make install into ~/.local"
  lib="$prefix/lib/wenkit"
  check "program folder holds the program, data, NOTICE and licences" \
    test -x "$lib/wenkit" -a -f "$lib/gbfix.dat" -a -f "$lib/b5fix.dat" \
    -a -f "$lib/NOTICE" -a -f "$lib/licenses/Apache-2.0.txt"
  check "bin/wenkit is a relative link to the program" \
    test "$(readlink "$prefix/bin/wenkit")" = ../lib/wenkit/wenkit
  check "manual page installed" test -f "$prefix/share/man/man1/wenkit.1.gz"
  check "library, headers, wenkit.pc and the CMake package installed" \
    test -f "$prefix/include/wenkit/wenkit.h" -a -f "$prefix/include/wenkit/wenkit.hpp" \
    -a -f "$prefix/include/wenkit/version.h" -a -f "$prefix/lib/cmake/wenkit/wenkitConfig.cmake" \
    -a -f "$prefix/lib/libwenkit.a" -a -L "$prefix/lib/libwenkit.so" \
    -a -L "$prefix/lib/libwenkit.so.1" -a -f "$prefix/lib/pkgconfig/wenkit.pc"
  check_library "$prefix" "library in ~/.local"
  check "installed manual page renders without warnings" bash -c \
    '[ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)" ]' _ \
    "$prefix/share/man/man1/wenkit.1.gz"
  for dat in gbfix.dat b5fix.dat; do
    check "$dat installed unchanged, with its modification time" \
      test "$(stat -c %Y "$lib/$dat")" = "$(stat -c %Y "$top/resources/$dat")" \
      -a "$(sha256sum <"$lib/$dat")" = "$(sha256sum <"$top/resources/$dat")"
  done
  check "install prepared settings and index files" check_prepared "$lib"

  before=$(snapshot "$lib")
  convert_all "$prefix/bin/wenkit" "run through the link"
  check "runs through the link write nothing to the program folder" \
    test "$before" = "$(snapshot "$lib")"
  check "runs through the link leave bin/ alone" \
    test "$(ls "$prefix/bin")" = "$(printf 'other-tool\nwenkit')"

  if HOME="$home" make_quiet install; then
    check "a second install leaves the prepared folder as it was" \
      test "$before" = "$(snapshot "$lib")"
  else
    fail "second make install"
  fi

  check "uninstall with another PREFIX refuses" \
    bash -c '! HOME="$1" make -s -C "$2" BUILD="$3" PREFIX="$4" uninstall >/dev/null 2>&1' \
    _ "$home" "$top" "$build" "$work/elsewhere"
  check "... and removes nothing" test "$before" = "$(snapshot "$lib")"

  if HOME="$home" make_quiet uninstall; then
    check "uninstall removes the program folder" test ! -e "$lib"
    check "uninstall removes the library, its headers, its CMake package and the Python module" \
      test ! -e "$prefix/include/wenkit" -a ! -e "$prefix/lib/libwenkit.so.1" \
      -a ! -e "$prefix/lib/cmake/wenkit" \
      -a ! -e "$prefix/lib/pkgconfig/wenkit.pc" -a ! -e "$prefix/lib/python3/dist-packages/wenkit"
    check "uninstall removes the link and the manual page" \
      test ! -e "$prefix/bin/wenkit" -a ! -L "$prefix/bin/wenkit" \
      -a ! -e "$prefix/share/man/man1/wenkit.1.gz"
    check "uninstall leaves other files alone" test -f "$prefix/bin/other-tool"
  else
    fail "make uninstall"
    cat "$work/make.log"
  fi

  # Phrase data and settings the user changed are theirs: kept.
  if HOME="$home" make_quiet install; then
    printf 'ab,cd\r\n' >>"$lib/b5fix.dat"
    cp "$lib/b5fix.dat" "$work/edited.dat"
    if HOME="$home" make_quiet install; then
      check "a reinstall keeps changed phrase data as .old" cmp -s "$lib/b5fix.dat.old" "$work/edited.dat"
      check "... installs the default again" cmp -s "$lib/b5fix.dat" "$top/resources/b5fix.dat"
      check "... and prepares its index files again" check_prepared "$lib"
    else
      fail "make install over changed phrase data"
    fi
    sed -i 's/^FixHtmlCharset=.*/FixHtmlCharset=0/' "$lib/Wenkit.ini"
    echo "mine" >"$lib/notes.txt"
    HOME="$home" make_quiet uninstall
    check "uninstall keeps changed settings and foreign files, removes the rest" \
      test "$(ls "$lib")" = "$(printf 'Wenkit.ini\nb5fix.dat.old\nnotes.txt')"
    rm -rf "$lib"
  else
    fail "third make install"
  fi
fi

# --- system-wide install used by someone who cannot write to it ---------------
sys="$work/sys"
if ! make_quiet install PREFIX="$sys"; then
  fail "make install PREFIX=<system prefix>"
  cat "$work/make.log"
else
  pass "make install PREFIX=<system prefix>"
  lib="$sys/lib/wenkit"
  check "system install prepared settings and index files" check_prepared "$lib"
  if [ "$(id -u)" = 0 ]; then
    runner=(runuser -u nobody --)
  else
    # Not root: take the write bits away instead of changing user.
    chmod -R a-w "$lib"
    runner=()
  fi
  check "the user cannot write to the program folder" \
    "${runner[@]}" sh -c '! touch "$1/probe" 2>/dev/null' _ "$lib"
  before=$(snapshot "$lib")
  convert_all "$sys/bin/wenkit" "user of a system install" "${runner[@]}"
  # The index files stay current for a user in another time zone.
  convert_all "$sys/bin/wenkit" "user of a system install in Taipei" env TZ=Asia/Taipei "${runner[@]}"
  check "the user's runs write nothing to the program folder" \
    test "$before" = "$(snapshot "$lib")"
fi

# --- Debian package ------------------------------------------------------------
if ! make_quiet deb; then
  fail "make deb"
  cat "$work/make.log"
else
  deb=$(find "$build/package" -maxdepth 1 -name "wenkit_*.deb" 2>/dev/null | head -1)
  if [ -z "$deb" ]; then
    fail "make deb left no package in $build/package"
  else
    pass "make deb: $(basename "$deb")"
    contents=$(dpkg-deb -c "$deb" | awk '{print $6 $7 $8}')
    for path in ./usr/lib/wenkit/wenkit ./usr/lib/wenkit/gbfix.dat ./usr/lib/wenkit/b5fix.dat \
      ./usr/lib/wenkit/NOTICE ./usr/lib/wenkit/licenses/Apache-2.0.txt \
      ./usr/bin/wenkit-\>../lib/wenkit/wenkit ./usr/share/man/man1/wenkit.1.gz; do
      grep -qxF -- "$path" <<<"$contents" || fail "package lacks $path"
    done
    if grep -q -e '\.ndx$' -e 'Wenkit\.ini$' <<<"$contents"; then
      fail "package carries generated files"
    fi
    check "package has postinst and prerm" \
      bash -c 'dpkg-deb -I "$1" postinst >/dev/null && dpkg-deb -I "$1" prerm >/dev/null' _ "$deb"
    if command -v lintian >/dev/null; then
      complaints=$(lintian "$deb" 2>/dev/null | grep -E '^[EW]:')
      if [ -n "$complaints" ]; then fail "lintian: $complaints"; else pass "lintian finds no error or warning"; fi
    fi

    if [ "$(id -u)" != 0 ]; then
      echo "skip: dpkg -i / dpkg -r need root"
    elif dpkg -s wenkit >/dev/null 2>&1; then
      echo "skip: a wenkit package is already installed on this machine"
    elif ! dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
      fail "dpkg -i"
      cat "$work/dpkg.log"
    else
      pass "dpkg -i"
      check "package install prepared settings and index files" check_prepared /usr/lib/wenkit
      before=$(snapshot /usr/lib/wenkit)
      convert_all /usr/bin/wenkit "user of the package" runuser -u nobody --
      check "the user's runs write nothing to /usr/lib/wenkit" \
        test "$before" = "$(snapshot /usr/lib/wenkit)"
      # Installing over an installed package is an upgrade: the settings stay,
      # the index files are made anew.
      sed -i 's/^FixHtmlCharset=.*/FixHtmlCharset=0/' /usr/lib/wenkit/Wenkit.ini
      if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
        check "an upgrade keeps changed settings" \
          grep -qx 'FixHtmlCharset=0' /usr/lib/wenkit/Wenkit.ini
        check "an upgrade prepares the index files again" check_prepared /usr/lib/wenkit
      else
        fail "dpkg -i over the installed package"
        cat "$work/dpkg.log"
      fi
      if dpkg -r wenkit >"$work/dpkg.log" 2>&1; then
        pass "dpkg -r"
        check "dpkg -r leaves nothing behind" \
          test ! -e /usr/lib/wenkit -a ! -e /usr/bin/wenkit -a ! -L /usr/bin/wenkit
        check "dpkg -r warns of nothing" bash -c '! grep -qi warning "$1"' _ "$work/dpkg.log"
      else
        fail "dpkg -r"
        cat "$work/dpkg.log"
      fi
    fi
  fi
fi

# --- Debian library packages ------------------------------------------------------
libdeb=$(find "$build/package" -maxdepth 1 -name "libwenkit1_*.deb" 2>/dev/null | head -1)
devdeb=$(find "$build/package" -maxdepth 1 -name "libwenkit-dev_*.deb" 2>/dev/null | head -1)
if [ -z "$libdeb" ] || [ -z "$devdeb" ]; then
  fail "make deb left no libwenkit1 and libwenkit-dev packages in $build/package"
else
  pass "make deb: $(basename "$libdeb") $(basename "$devdeb")"
  contents=$(for d in "$libdeb" "$devdeb"; do dpkg-deb -c "$d"; done | awk '{print $6 $7 $8}')
  for path in ./usr/lib/libwenkit.so.1.3.0 ./usr/lib/libwenkit.so.1-\>libwenkit.so.1.3.0 \
    ./usr/lib/python3/dist-packages/wenkit/__init__.py ./usr/include/wenkit/wenkit.h \
    ./usr/include/wenkit/wenkit.hpp ./usr/lib/libwenkit.a ./usr/lib/libwenkit.so-\>libwenkit.so.1 \
    ./usr/lib/pkgconfig/wenkit.pc ./usr/include/wenkit/version.h \
    ./usr/lib/cmake/wenkit/wenkitConfig.cmake ./usr/lib/cmake/wenkit/wenkitTargets.cmake \
    ./usr/share/doc/libwenkit1/copyright \
    ./usr/share/doc/libwenkit-dev/copyright; do
    grep -qxF -- "$path" <<<"$contents" || fail "library packages lack $path"
  done
  check "libwenkit-dev depends on libwenkit1 of its version" \
    test "$(dpkg-deb -f "$devdeb" Depends)" = "libwenkit1 (= $(dpkg-deb -f "$libdeb" Version))"
  if [ "$(id -u)" != 0 ]; then
    echo "skip: dpkg -i / dpkg -r of the library packages need root"
  elif dpkg-query -W -f '${db:Status-Status}\n' libwenkit1 libwenkit-dev 2>/dev/null |
    grep -qx installed; then
    echo "skip: a libwenkit package is already installed on this machine"
  elif ! dpkg -i "$libdeb" "$devdeb" >"$work/dpkg.log" 2>&1; then
    fail "dpkg -i of the library packages"
    cat "$work/dpkg.log"
  else
    pass "dpkg -i of the library packages"
    check_library /usr "library packages"
    # Purged: the library's package keeps its ldconfig scripts until then.
    if dpkg -P libwenkit-dev libwenkit1 >"$work/dpkg.log" 2>&1; then
      check "dpkg -P of the library packages leaves nothing behind" \
        test -z "$(dpkg-query -W libwenkit1 libwenkit-dev 2>/dev/null)" \
        -a ! -e /usr/include/wenkit -a ! -e /usr/lib/libwenkit.so.1 -a ! -e /usr/lib/cmake/wenkit \
        -a ! -e /usr/lib/python3/dist-packages/wenkit
    else
      fail "dpkg -P of the library packages"
      cat "$work/dpkg.log"
    fi
  fi
fi

# --- pip install of the checkout ----------------------------------------------
# A fresh virtual environment that sees the system's build tools, offline:
# the package builds its library with CMake, carries it, and imports from
# another folder with no environment set.
# Debian's build tools serve /usr/bin/python3, which need not be the first
# python3 on PATH: the environment is made from whichever has them.
venv="$work/venv"
version=$(sed -n 's/^project(wenkit VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
python=python3
python3 -c 'import venv, ensurepip, setuptools, wheel' 2>/dev/null || python=/usr/bin/python3
if "$python" -m venv --system-site-packages "$venv" >"$work/venv.log" 2>&1 &&
  "$venv/bin/pip" install --no-build-isolation --no-index --no-cache-dir "$top" \
    >"$work/pip.log" 2>&1; then
  pass "pip install of the checkout into a fresh virtual environment"
  mkdir -p "$work/elsewhere"
  out=$(cd "$work/elsewhere" && env -i PATH=/usr/bin:/bin "$venv/bin/python" -c '
import os, wenkit
here = os.path.dirname(wenkit.__file__)
print(wenkit.__version__, os.path.dirname(wenkit._lib._name) == here,
      os.path.isfile(os.path.join(here, "py.typed")), wenkit.convert_text("头发", "T"))' 2>&1)
  check "the installed package loads the library it carries, no environment set ($out)" \
    test "$out" = "$version True True 頭髮"
  "$venv/bin/pip" uninstall -y wenkit >"$work/pip.log" 2>&1
  check "pip uninstall removes the package and its library" \
    test ! -e "$venv/lib/python3"*/site-packages/wenkit
else
  fail "pip install of the checkout"
  cat "$work/venv.log" "$work/pip.log"
fi

# --- manual page -----------------------------------------------------------------
for width in 80 120; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -l "$top/man/wenkit.1" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then fail "man page at width $width: $warnings"; else pass "man page renders at width $width"; fi
done
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$top/man/wenkit.1" 2>/dev/null)
missing=()
for word in SYNOPSIS OPTIONS SETTINGS FILES "EXIT STATUS" EXAMPLES \
  /i: /o: /f: /b /q /cu ULE UBE UTF8 GBK BIG5 \
  "${settingsKeys[@]}" gbfix.dat b5fix.dat "${generated[@]:1}" "'*.txt'" \
  LIBRARY wenkit_open wenkit_convert wenkit_error pkg-config; do
  grep -qF -- "$word" <<<"$page" || missing+=("$word")
done
if [ ${#missing[@]} -gt 0 ]; then fail "man page lacks: ${missing[*]}"; else pass "man page covers options, settings, files"; fi

echo
if [ $failures -gt 0 ]; then
  echo "$failures install check(s) failed"
  exit 1
fi
echo "all install checks passed"
