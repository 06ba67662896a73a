# shellcheck shell=bash
# Sourced by the benchmarks: the session harness (tests/harness/drive-session.sh),
# their tear-down on exit, and the measuring helpers they share.
#   fail MESSAGE   prints MESSAGE (and the driver's log, if one ran) and exits 1
#   now_us         the wall clock in microseconds
#   median N...    the median of the numbers
#   rss_kb PID     the resident memory of a process (kB)
#   engine_pid NAME       the driver's engine process (openvpn, openconnect)
#   bare_arguments PID    the OpenVPN engine PID's command line for a bare run
#   flush_load_start / flush_load_stop   with LOAD=flush in the environment, a
#                  disk-flush load in between: one writer after another of
#                  FLUSH_MB MiB (default 256), each waiting for its bytes to
#                  reach the disk (dd conv=fdatasync), into a file in the
#                  session's folder, on the file system of the programs'
#                  HOMEs, so that every sync of the programs waits behind it
# A benchmark that starts a background ping keeps its pid in ping_pid, so that
# the tear-down stops it.

# shellcheck source-path=SCRIPTDIR source=../tests/harness/drive-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/harness/drive-session.sh"
session_require_root "bench/$(basename "$0")"

fail() { echo "$(basename "$0"): $*" >&2; [ -n "$DRIVER_LOG" ] && driver_tail; exit 1; }

ping_pid=""
bench_cleanup() {
  if [ -n "$ping_pid" ]; then kill "$ping_pid" 2>/dev/null || true; fi
  flush_load_stop
  session_down
}

load="${LOAD:-none}"
flush_mb="${FLUSH_MB:-256}"
[ "$load" = none ] || [ "$load" = flush ] || fail "LOAD is none or flush, not $load"
flush_load_pid=""
flush_load_start() {
  [ "$load" = flush ] || return 0
  local file="$SESSION_DIR/flush-load"
  (
    writer=""
    trap 'if [ -n "$writer" ]; then kill "$writer" 2>/dev/null; fi; exit 0' TERM
    while :; do
      dd if=/dev/zero of="$file" bs=1M count="$flush_mb" conv=fdatasync status=none &
      writer=$!
      wait "$writer" || exit 1
    done
  ) &
  flush_load_pid=$!
}
flush_load_stop() {
  [ -n "$flush_load_pid" ] || return 0
  kill "$flush_load_pid" 2>/dev/null || true
  wait "$flush_load_pid" 2>/dev/null || true
  flush_load_pid=""
  rm -f "$SESSION_DIR/flush-load"
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

rss_kb() {
  sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status"
}

# The engine the driver's helper started: the process of that name (openvpn,
# openconnect) in the client namespace.
engine_pid() {
  local pid
  for pid in $(ip netns pids "$SESSION_NAME-c"); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] && { echo "$pid"; return 0; }
  done
  return 1
}

# A copy of the file the engine has open as descriptor FD (the helper hands
# the configuration and every file it names over as sealed descriptors), in
# which the names of other such descriptors are replaced by their copies too;
# prints the copy's path.
engine_file_copy() {
  local pid="$1" fd="$2" copy="$SESSION_DIR/engine-fd-$2" named
  if [ ! -e "$copy" ]; then
    sed -E "s#/proc/self/fd/([0-9]+)#$SESSION_DIR/engine-fd-\\1#g" "/proc/$pid/fd/$fd" >"$copy"
    grep -ao '/proc/self/fd/[0-9]*' "/proc/$pid/fd/$fd" | sort -u | while read -r named; do
      engine_file_copy "$pid" "${named##*/}" >/dev/null
    done
  fi
  echo "$copy"
}

# The engine's command line (with a copy of the configuration the helper
# handed over as an open descriptor) without the management interface
# (the driver's channel), with the credentials from a file instead: into the
# array bare.
bare_arguments() {
  local pid="$1"
  local -a engine
  mapfile -d '' -t engine <"/proc/$pid/cmdline"
  bare=()
  local i=0 argument
  while [ "$i" -lt "${#engine[@]}" ]; do
    argument="${engine[i]}"
    case "$argument" in
      --management) i=$((i + 3)); continue ;;
      --auth-retry) i=$((i + 2)); continue ;;
      --management-*) i=$((i + 1)); continue ;;
      /proc/self/fd/*) argument="$(engine_file_copy "$pid" "${argument##*/}")" ;;
    esac
    bare+=("$argument")
    i=$((i + 1))
  done
  printf '%s\n%s\n' "$VPN_USER" "$VPN_PASSWORD" >"$SESSION_DIR/credentials"
  chmod 600 "$SESSION_DIR/credentials"
  bare+=(--auth-user-pass "$SESSION_DIR/credentials")
}
