#!/bin/sh
# The test wrapper (its path is the argument) gives the program per-user folders of its own,
# cache included (the GL driver writes its shader cache there), whatever the caller's are,
# and removes them afterwards.
set -u
wrapper=$1
fail() { echo "FAIL: $*"; exit 1; }
seen=$(HOME=/nonexistent/home XDG_CONFIG_HOME=/nonexistent/config XDG_DATA_HOME=/nonexistent/data \
       XDG_CACHE_HOME=/nonexistent/cache "$wrapper" sh -c '
         mkdir -p "$XDG_CACHE_HOME/mesa_shader_cache" || exit 1
         printf "%s\n" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"') ||
    fail "the wrapped command could not write its cache folder"
base=$(printf '%s\n' "$seen" | head -n 1)
base=${base%/home}
case $base in /nonexistent* | "") fail "HOME kept the caller's value: $base" ;; esac
for d in $seen; do
    case $d in "$base"/*) ;; *) fail "$d is not in the run's own folder $base" ;; esac
done
[ -e "$base" ] && fail "$base is left behind"
echo "temporary per-user folders: ok"

# Boxes are answered and sound needs no card, unless the caller asked otherwise.
policy=$(env -u VARGANTS_DIALOG_ANSWER -u SDL_AUDIODRIVER "$wrapper" sh -c \
         'printf "%s %s" "$VARGANTS_DIALOG_ANSWER" "$SDL_AUDIODRIVER"')
[ "$policy" = "default dummy" ] || fail "unattended settings: '$policy', not 'default dummy'"
kept=$(VARGANTS_DIALOG_ANSWER=abort SDL_AUDIODRIVER=alsa "$wrapper" sh -c \
       'printf "%s %s" "$VARGANTS_DIALOG_ANSWER" "$SDL_AUDIODRIVER"')
[ "$kept" = "abort alsa" ] || fail "the caller's settings were replaced: '$kept'"
echo "unattended boxes and dummy sound: ok"
