# Sourced by run.sh and test.sh, from the checkout's root.

# The number of parallel build jobs: a first argument -jN (or -j N), else $XAL_JOBS, else one
# per core. Sets XAL_JOBS and XAL_ARGS (the remaining arguments).
xal_read_jobs() {
  local jobs=${XAL_JOBS:-}
  case "${1:-}" in
    -j) jobs=${2:-}; shift 2 || shift ;;
    -j*) jobs=${1#-j}; shift ;;
  esac
  jobs=${jobs:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "The number of jobs must be a positive whole number, not '$jobs'" >&2
    exit 2
  fi
  export XAL_JOBS=$jobs
  XAL_ARGS=("$@")
}

# Installs what is missing; setup-debian.sh alone asks for root, and only to run apt. Run as
# root (directly or through sudo) in a checkout that belongs to someone else, the script then
# goes on as the checkout's owner, so the build tree and the compiler cache stay theirs and
# their next run can write them. Arguments: the script and its arguments.
xal_prepare() {
  if [ -n "${XAL_PREPARED:-}" ]; then return; fi
  bash scripts/setup-debian.sh
  export XAL_PREPARED=1
  local owner group
  owner=$(stat -c %u .)
  group=$(stat -c %g .)
  if [ "$(id -u)" -eq 0 ] && [ "$owner" != 0 ]; then
    local entry name home groups=--init-groups
    if entry=$(getent passwd "$owner"); then
      name=$(cut -d: -f1 <<<"$entry")
      home=$(cut -d: -f6 <<<"$entry")
    else
      # An owner the password database does not know (a mounted folder): a home inside the
      # build tree, which is theirs.
      name=$owner
      home=$PWD/build/home
      groups=--clear-groups
      mkdir -p "$home"
    fi
    # A tree an earlier run built as root goes back to the owner.
    if [ -d build ]; then chown -R "$owner:$group" build; fi
    echo "Building as the checkout's owner ($name)"
    exec setpriv --reuid="$owner" --regid="$group" "$groups" \
      env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR \
      HOME="$home" USER="$name" LOGNAME="$name" bash "$@"
  fi
  local foreign
  if [ -d build ] && foreign=$(find build -maxdepth 3 ! -user "$(id -u)" -print -quit) && [ -n "$foreign" ]; then
    echo "build/ holds files of another user ($foreign, an earlier run as root?)." >&2
    echo "Give them back with: sudo chown -R $(id -u):$(id -g) build" >&2
    exit 1
  fi
}

# The compiler cache hashes paths relative to the checkout, so every clone and worktree shares
# one cache.
xal_ccache_env() {
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  # A miss costs little: the compiler's own dependency file instead of a second preprocessor
  # run, and objects stored as they are rather than compressed.
  export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
  if [ -z "${CCACHE_COMPRESS:-}" ]; then export CCACHE_NOCOMPRESS=1; fi
}

# CI's time per phase. xal_phase runs a command as a named phase and prints its wall time and
# the CPU time (user + system) of everything it started. The command runs in a subshell, with
# `set -e` when the caller has it (a function called after `||` would lose it). Arguments: the
# phase's name, the command and its arguments; the status is the command's.
XAL_PHASES=()
xal_cpu_seconds() {
  # The shell's finished children, user and system (fields 16 and 17 of its stat, in ticks);
  # read through /proc because `times` in a command substitution sees a fresh subshell.
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.1f", ($14 + $15) / hz }' /proc/$$/stat
}
xal_phase() {
  local name=$1 start cpu0 rc errexit=
  shift
  case $- in *e*) errexit=1 ;; esac
  start=$(date +%s.%N)
  cpu0=$(xal_cpu_seconds)
  set +e
  (
    if [ -n "$errexit" ]; then set -e; fi
    "$@"
  )
  rc=$?
  if [ -n "$errexit" ]; then set -e; fi
  local line
  line=$(awk -v n="$name" -v w0="$start" -v w1="$(date +%s.%N)" -v c0="$cpu0" -v c1="$(xal_cpu_seconds)" \
    'BEGIN { printf "%-24s %7.1f s wall %8.1f s CPU", n, w1 - w0, c1 - c0 }')
  XAL_PHASES+=("$line")
  echo "== phase $line"
  return $rc
}
# Prints every phase run so far and the CPU time of the whole script.
xal_phase_summary() {
  [ ${#XAL_PHASES[@]} -gt 0 ] || return 0
  echo "== time per phase (CPU = user + system of every process the phase started)"
  printf '   %s\n' "${XAL_PHASES[@]}"
  echo "   total CPU $(xal_cpu_seconds) s on $(nproc) cores"
}
