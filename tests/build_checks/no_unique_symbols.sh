#!/bin/sh
# no_unique_symbols.sh DIR...: no real-mode object under DIR holds a symbol
# of unique binding. The flat links send a second object's reference to
# such a symbol (an inline variable) to address 0.
objects=$(find "$@" -name '*.o' | sort)
[ -n "$objects" ] || { echo "no objects under $*"; exit 1; }
found=0
for object in $objects; do
  symbols=$(readelf -sW "$object") || { echo "readelf cannot read $object"; exit 1; }
  if echo "$symbols" | grep -w UNIQUE; then
    echo "  in $object"
    found=1
  fi
done
[ $found = 0 ] || echo "objects above hold unique symbols: build them with -fno-gnu-unique"
exit $found
