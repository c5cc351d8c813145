#!/bin/sh
# The package binds to what the program that loads it holds: it needs no library of ours, holds
# no copy of the platform (whose state must exist once in the process) and calls nothing of the
# IDE library (a package reaches the IDE through the host's entry points only). Where the C++
# runtime is inside the program, the package needs no libstdc++.so either: a second runtime
# would be loaded beside the program's.
#   check-links.sh READOBJ PACKAGE STATIC_RUNTIME(ON|OFF)
readobj=$1 package=$2 static=$3
libs=$("$readobj" --needed-libs "$package") || exit 2
if echo "$libs" | grep -E 'libranvik|libide|libvcl|librtl|libwin|libres'; then
  echo "the package needs a library of ours"; exit 1
fi
case $static in ON|1|TRUE|YES|Y)
  if echo "$libs" | grep libstdc++; then echo "a second C++ runtime"; exit 1; fi ;;
esac
if nm -C -g --defined-only "$package" | grep -E ' [A-Z] (base|res|rtl|win|host|vcl)::'; then
  echo "the platform's code inside the package"; exit 1
fi
if nm -D -C "$package" | grep ' ide::'; then echo "the IDE library's names in the package"; exit 1; fi
exit 0
