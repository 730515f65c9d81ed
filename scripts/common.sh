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

# Installs what is missing; setup-debian.sh alone asks for root, and only to run apt. Started
# through sudo by the user who owns the checkout, the script then goes on as that user so the
# build tree and the compiler cache stay theirs. Arguments: the script and its arguments.
xal_prepare() {
  if [ -n "${XAL_PREPARED:-}" ]; then return; fi
  bash scripts/setup-debian.sh
  export XAL_PREPARED=1
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ "$SUDO_UID" != 0 ] &&
     [ "$(stat -c %u .)" = "$SUDO_UID" ]; then
    local home
    home=$(getent passwd "$SUDO_UID" | cut -d: -f6)
    # A tree an earlier run built as root goes back to the user.
    if [ -d build ]; then chown -R "$SUDO_UID:$SUDO_GID" build; fi
    exec setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups \
      env HOME="$home" USER="$SUDO_USER" LOGNAME="$SUDO_USER" bash "$@"
  fi
}
