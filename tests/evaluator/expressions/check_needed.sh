#!/bin/sh
# Fails unless every NEEDED entry of the given program is the C library or its loader.
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
[ -n "$needed" ] || { echo "no NEEDED entries in $1"; exit 1; }
for library in $needed; do
  case $library in
    libc.so.*|ld-linux*.so.*) ;;
    *) echo "$1 needs $library"; exit 1 ;;
  esac
done
