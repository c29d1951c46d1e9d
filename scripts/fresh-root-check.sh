#!/usr/bin/env bash
# Runs the README's first command where a newcomer runs it: in a minimal Debian root made here
# with mmdebstrap (variant apt, plus git and ca-certificates), from this machine's own apt sources.
# Developers' machines and CI keep every package ever installed on them, so only a fresh root shows
# a package missing from the run list.
#
# Usage: scripts/fresh-root-check.sh [--full] [--keep] [--new-root]
#   default  the run packages (scripts/install-deps.sh --run), the configure step of ./run.sh, and
#            the build of the generated sources and one small program
#   --full   the whole ./run.sh inside the root, up to Orvik's window under Xvfb (seen from here
#            with xdotool, so that no test package enters the root), a build without warnings,
#            one page rendered by Pelmora, orvik-search, orvik-ocr, orvik-einvoice and orvik-sign --help answering,
#            and the programs built again without precompiled headers, printing no warning either
#            (about 15 minutes more on 4 cores); then everything is ended
#   --keep   leave the root in place afterwards (its path is printed) for a look inside
#   --new-root  make the minimal root anew instead of unpacking the one kept for a week
#            (in ~/.cache/orvik-fresh-root, or ORVIK_FRESH_ROOT_CACHE)
# Exit: 0 all steps passed, 1 a step failed (its last lines are printed), 2 the root could not be
# made (no root rights, no mmdebstrap, no network to the package registry).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

full=0 keep=0 new_root=0
for arg in "$@"; do
  case $arg in
    --full) full=1 ;;
    --keep) keep=1 ;;
    --new-root) new_root=1 ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fresh-root-check: unknown option $arg (see --help)" >&2; exit 2 ;;
  esac
done

cannot() { echo "fresh-root-check: the root could not be made: $*" >&2; exit 2; }

# Making a root, mounting into it and running as its root user take root rights.
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    exec sudo -n --preserve-env=TMPDIR "$0" "$@"
  fi
  cannot "no root rights (run it as root or with a sudo that asks no password)"
fi
command -v mmdebstrap >/dev/null || cannot "mmdebstrap is not installed (scripts/install-deps.sh installs it)"
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $codename ]] || cannot "/etc/os-release names no Debian release"

# The package sources are the machine's own: every enabled source file that serves this release.
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  grep -Eq "^[^#]*\<$codename(-updates|-security|/updates)?\>" "$f" && sources+=("$f")
done
((${#sources[@]})) || cannot "no apt source of this machine serves $codename"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/orvik-fresh-root.XXXXXX")
root=$work/root
logs=$work/logs
mkdir -p "$logs"
archives=/var/cache/apt/archives

# Processes whose root is the fresh root, by process id.
root_pids() {
  local p link
  for p in /proc/[0-9]*; do
    link=$(readlink "$p/root" 2>/dev/null) || continue
    [[ $link == "$root" ]] && echo "${p#/proc/}"
  done
  return 0
}
end_root_processes() {
  local pids
  pids=$(root_pids)
  [[ -n $pids ]] || return 0
  kill -TERM $pids 2>/dev/null || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.5
    pids=$(root_pids)
    [[ -n $pids ]] || return 0
  done
  kill -KILL $pids 2>/dev/null || true
  sleep 0.5
}
mounts_under_root() { awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r; }
unmount_all() {
  local m
  for m in $(mounts_under_root); do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
}
cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM
  # A step still running (mmdebstrap outside the root, or whatever runs inside it) is ended first.
  [[ -n ${step_pid:-} ]] && kill -TERM "$step_pid" 2>/dev/null && wait "$step_pid" 2>/dev/null
  [[ -n ${session_pid:-} ]] && kill -TERM "$session_pid" 2>/dev/null
  end_root_processes
  unmount_all
  if [[ -n $(mounts_under_root) ]]; then
    # Never delete through a mount: the host's /dev and apt cache are bound into the root.
    echo "fresh-root-check: mounts remain under $root; it is left in place" >&2
  elif ((keep)); then
    echo "the root stays in $root (remove it with: rm -rf --one-file-system $work)"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started_all=$SECONDS
step_no=0
# step NAME COMMAND...: runs a step with its output in a log, prints its time; on failure the
# step's last lines and exit 1.
step() {
  local name=$1; shift
  step_no=$((step_no + 1))
  local log=$logs/$step_no.log started=$SECONDS
  printf '[%d] %s ... ' "$step_no" "$name"
  # In the background, so that a signal to this script is handled at once, not after the step.
  "$@" >"$log" 2>&1 &
  step_pid=$!
  if wait "$step_pid"; then
    printf 'ok (%s)\n' "$(elapsed $((SECONDS - started)))"
  else
    printf 'FAILED after %s; its last lines:\n' "$(elapsed $((SECONDS - started)))"
    tail -n 40 "$log" | sed 's/^/    /'
    exit 1
  fi
}
elapsed() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# inside COMMAND: a login-like shell as root inside the fresh root, in the copied checkout.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb /bin/bash -c "cd /root/orvik && $1"
}

# The minimal root is mmdebstrap's output as a tar file, kept for a week by the key of its release,
# sources and options: making it is the slowest step and its content is the same every time.
# Each run unpacks it into a new folder, so every run still starts from the minimal set.
mm_options=(--variant=apt --include=git,ca-certificates --mode=root
  # dpkg without fsync and without documentation: the same packages, unpacked in half the time.
  --dpkgopt=force-unsafe-io --dpkgopt='path-exclude=/usr/share/doc/*'
  --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/info/*')
cache=${ORVIK_FRESH_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvik-fresh-root}
key=$( { printf '%s\n' "$codename" "${mm_options[@]}"; cat "${sources[@]}"; } | sha256sum | cut -c1-16)
base=$cache/$codename-$key.tar
make_base() {
  mkdir -p "$cache"
  # mmdebstrap writes a tar file when the name ends in .tar; a run stopped halfway leaves no base.
  local making=$cache/making-$key.tar
  rm -f "$making"
  mmdebstrap "${mm_options[@]}" --skip=essential/unlink \
    --setup-hook="mkdir -p \"\$1$archives\" && mount --bind $archives \"\$1$archives\"" \
    --customize-hook="umount \"\$1$archives\"" \
    "$codename" "$making" "${sources[@]}"
  mv "$making" "$base"
}
started=$SECONDS
if ((!new_root)) && [[ -f $base ]] && (($(date +%s) - $(stat -c %Y "$base") < 7 * 86400)); then
  printf '[0] a minimal Debian %s root (made %s) unpacked in %s ... ' "$codename" \
    "$(date -r "$base" '+%Y-%m-%d %H:%M')" "$root"
else
  printf '[0] making a minimal Debian %s root in %s ... ' "$codename" "$root"
  make_base >"$logs/0.log" 2>&1 &
  step_pid=$!
  if ! wait "$step_pid"; then
    echo "failed"
    tail -n 20 "$logs/0.log" | sed 's/^/    /'
    if grep -Eq 'Temporary failure resolving|Could not resolve|Failed to fetch|Connection failed|Network is unreachable' "$logs/0.log"; then
      cannot "no network to the package registry"
    fi
    cannot "mmdebstrap failed (see above)"
  fi
fi
mkdir -p "$root"
tar -C "$root" -xf "$base" || { echo "failed"; cannot "the minimal root $base does not unpack"; }
printf 'ok (%s)\n' "$(elapsed $((SECONDS - started)))"

# The root's system directories, the host's name lookup and its apt download cache (the root's
# installed packages still start from the minimal set).
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
[[ -d /dev/shm ]] && mount --bind /dev/shm "$root/dev/shm"
mkdir -p "$root$archives"
mount --bind "$archives" "$root$archives"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# The checkout as it stands (tracked and new files, without what .gitignore leaves out).
copy_checkout() {
  mkdir -p "$root/root/orvik"
  git -C "$here" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e $here/$f || -L $here/$f ]] && printf '%s\0' "$f"; done |
    tar -C "$here" --null -T - -cf - | tar -C "$root/root/orvik" -xf -
}
step "copying the checkout into the root" copy_checkout
step "scripts/install-deps.sh --run" inside "scripts/install-deps.sh --run"
umount "$root$archives"

if ((!full)); then
  step "configure step of ./run.sh" inside "scripts/build-release.sh --configure-only"
  step "building the generated sources and one small program" \
    inside "scripts/build-release.sh generated_sources dependency_probe && build/release/bin/dependency_probe"
else
  # ./run.sh as the README says, in a session of its own so that it can be ended as a whole; it
  # starts Orvik under Xvfb since the root has no display.
  run_log=$logs/run.log
  setsid chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb /bin/bash -c 'cd /root/orvik && exec ./run.sh' </dev/null >"$run_log" 2>&1 &
  session_pid=$!

  # wait_for WHAT SECONDS COMMAND...: polls until COMMAND succeeds; fails the check when the time is
  # up or ./run.sh ended.
  wait_for() {
    local what=$1 limit=$2; shift 2
    local t0=$SECONDS
    until "$@" >/dev/null 2>&1; do
      if ! kill -0 "$session_pid" 2>/dev/null; then
        echo "./run.sh ended before $what; its last lines:"; tail -n 40 "$run_log" | sed 's/^/    /'; exit 1
      fi
      if ((SECONDS - t0 > limit)); then
        echo "no $what within $(elapsed "$limit"); the last lines of ./run.sh:"; tail -n 40 "$run_log" | sed 's/^/    /'; exit 1
      fi
      sleep 1
    done
  }
  built() { grep -q '^\[3/3\]' "$run_log"; }
  # The display xvfb-run chose inside the root, and its cookie, so that xdotool here can look.
  find_display() {
    local lock auth
    lock=$(ls "$root"/tmp/.X*-lock 2>/dev/null | head -n 1)
    auth=$(ls "$root"/tmp/xvfb-run.*/Xauthority 2>/dev/null | head -n 1)
    [[ -n $lock && -n $auth ]] || return 1
    lock=${lock##*/.X}
    export DISPLAY=":${lock%-lock}" XAUTHORITY=$auth
  }
  orvik_window() { find_display && xdotool search --onlyvisible --classname orvik; }
  command -v xdotool >/dev/null || { echo "xdotool is missing here (a test package: scripts/install-deps.sh)"; exit 1; }

  printf '[%d] ./run.sh: packages and the first build ... ' $((++step_no))
  started=$SECONDS
  wait_for "the end of the build" 7200 built
  build_time=$((SECONDS - started))
  printf 'ok (%s; the build alone: %s)\n' "$(elapsed $build_time)" \
    "$(grep -o 'built in .*' "$run_log" | tail -n 1 | sed 's/built in //')"
  # A newcomer reads a compiler warning as a fault: the first build prints none.
  warnings=$(grep -c 'warning:' "$run_log" || true)
  if ((warnings)); then
    echo "the build printed $warnings warnings; the first:"; grep -m 20 'warning:' "$run_log" | sed 's/^/    /'; exit 1
  fi

  printf '[%d] Orvik'"'"'s window under Xvfb ... ' $((++step_no))
  started=$SECONDS
  wait_for "Orvik's window" 300 orvik_window
  window=$(orvik_window | head -n 1)
  printf 'ok (%s after the build)\n' "$(elapsed $((SECONDS - started)))"

  # A PDF in the demo folder focused in the list: its preview is asked of Pelmora, whose page
  # lands in the page cache as a JPEG file.
  page_rendered() { find "$root/tmp" -name '*.jpg' -newer "$run_log.start" 2>/dev/null | grep -q .; }
  printf '[%d] one page rendered by Pelmora ... ' $((++step_no))
  started=$SECONDS
  touch "$run_log.start"
  xdotool windowfocus --sync "$window" key Down key Down 2>/dev/null || true
  wait_for "page from Pelmora" 120 page_rendered
  printf 'ok (%s)\n' "$(elapsed $((SECONDS - started)))"

  step "orvik-search --help" inside "build/release/bin/orvik-search --help"
  step "orvik-ocr --help" inside "build/release/bin/orvik-ocr --help"
  step "orvik-einvoice --help" inside "build/release/bin/orvik-einvoice --help"
  step "orvik-sign --help" inside "build/release/bin/orvik-sign --help"
  # GCC 12 keeps no "#pragma GCC diagnostic" state in a precompiled header, so the build above has
  # three warnings off (cmake/orvik.cmake); built without precompiled headers, the programs keep
  # them on for the project's code, and this build too prints none.
  step "a build without precompiled headers prints no warning" \
    inside "cmake -S . -B build/no-pch -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVIK_BENCH=OFF -DORVIK_TESTS=OFF \
              -DORVIK_PCH=OFF >/dev/null && cmake --build build/no-pch -j \$(nproc) --target orvik >build/no-pch.log 2>&1;
            status=\$?; grep -A 6 'warning:' build/no-pch.log && exit 1; tail -n 20 build/no-pch.log; exit \$status"
fi
echo "all steps passed in $(elapsed $((SECONDS - started_all)))"
