#!/usr/bin/env sh
# with-data-copy.sh COPY SOURCE COMMAND...: runs COMMAND --data=COPY/ on a fresh copy of the data
# tree SOURCE, without what earlier runs generated there, so the files a tool generates stay out
# of the checkout.
set -eu
copy=$1 source=$2
shift 2
rm -rf "$copy"
mkdir -p "$copy"
cp -a "$source/." "$copy"
find "$copy" -type d \( -iname 'zzgen*' -o -iname 'NePasEditer' \) -prune -exec rm -rf {} +
exec "$@" "--data=$copy/"
