#!/bin/sh
# After `make install`: one line naming what to set when python3 would not
# import the module installed under PREFIX, or pkg-config would not find
# wenkit.pc there; nothing when both already would.
#   sh cmake/InstallHint.sh PREFIX BUILD/CMakeCache.txt
prefix=$1
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$2")
case $libdir in
  /*) ;;
  *) libdir=$prefix/${libdir:-lib} ;;
esac
module=$prefix/lib/python3/dist-packages
pcdir=$libdir/pkgconfig
set --
if ! (cd / && python3 -c 'import sys; sys.exit(0 if sys.argv[1] in sys.path else 1)' "$module") 2>/dev/null; then
  set -- "$@" "PYTHONPATH=$module"
fi
if ! pkg-config --path wenkit 2>/dev/null | grep -qx "$pcdir/wenkit.pc"; then
  set -- "$@" "PKG_CONFIG_PATH=$pcdir"
fi
[ $# -eq 0 ] || echo "make install: to use it from python3 and pkg-config, export $*"
