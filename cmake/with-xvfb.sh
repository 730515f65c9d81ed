#!/bin/sh
# with-xvfb.sh COMMAND...: runs COMMAND on a virtual X server of its own, with software GL, under
# with-temp-home.sh (per-user folders of its own, the GL driver's shader cache too). The server
# picks a free display number itself (-displayfd), so runs side by side never race for one as
# `xvfb-run -a` can. The leak checker stays on; the suppression file beside this script names
# the only leaks left by the libraries under the window and GL layer (D-Bus, Mesa), not ours.
# XAL_XVFB_SCREEN sets the screen (default 1280x1024x24): a smaller one draws for less.
here=$(cd "$(dirname "$0")" && pwd)
d=$(mktemp -d "${TMPDIR:-/tmp}/xalxvfb-XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 "${XAL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$d/display" 2>"$d/server.log" &
server=$!
waited=0
while ! grep -q '^[0-9][0-9]*$' "$d/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 600 ]; then
    echo "with-xvfb.sh: the virtual X server did not start" >&2
    cat "$d/server.log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$d"
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
# The software GL driver stays loaded to the end: unloaded at exit, the blocks it still holds
# would be reported as leaks from an unknown module, which no suppression can name.
preload=
for dri in /usr/lib/x86_64-linux-gnu/dri /usr/lib/aarch64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri; do
  if [ -f "$dri/swrast_dri.so" ]; then
    preload=$dri/swrast_dri.so
    break
  fi
done
# The sanitizers write their reports to files here; a leak does not end the run by itself.
DISPLAY=:$(cat "$d/display") LIBGL_ALWAYS_SOFTWARE=1 DBUS_SESSION_BUS_ADDRESS=disabled: \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$d/sanitizer" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$d/sanitizer" \
  LSAN_OPTIONS="suppressions=$here/lsan.supp:exitcode=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  "$here/with-temp-home.sh" env -u VARGANTS_HEADLESS ${preload:+LD_PRELOAD=$preload${LD_PRELOAD:+:$LD_PRELOAD}} "$@"
rc=$?
# Every report is shown. Any sanitizer error fails the run, and so does any leak with a named
# frame: the project's code keeps its frame pointers, so its leaks always name where they were
# made. Blocks whose every frame is nameless were made by a driver thread without frame pointers
# (what the fast unwinder finds there is no caller): those alone are not ours.
for report in "$d"/sanitizer.*; do
  [ -f "$report" ] || continue
  cat "$report" >&2
  if ! awk '
    /^==[0-9]+==ERROR: LeakSanitizer/ { next }
    /ERROR: (Address|Undefined|Leak)Sanitizer|runtime error:/ { bad = 1 }
    /^(Direct|Indirect) leak of/ { inleak = 1; next }
    inleak && /^ *#0 / { next }
    inleak && /^ *#[0-9]+ / && !/\(<unknown module>\)$/ { bad = 1 }
    /^$/ { inleak = 0 }
    END { exit bad }' "$report"; then
    echo "with-xvfb.sh: the sanitizer report above fails the run" >&2
    [ "$rc" -ne 0 ] || rc=1
  fi
done
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$d"
exit $rc
