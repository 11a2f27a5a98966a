# Sourced by tests/gimp_dump.sh, tests/gimp_thumb.sh and tests/gimp_palettes.sh, not run.
#
#     gimp_batch WORK OUT BATCH [GIMP OPTION...]
#
# Runs GIMP 2.10 headless in batch mode on the Script-Fu expression BATCH, then quits. GIMP gets
# no display, its settings and its own temporary files in the fresh folder WORK (its profile is
# WORK/gimp, a copy of a blank one: see gimp_profile) and a time limit (GIMP_TIMEOUT, 300 s). When GIMP fails, reports an error or leaves
# OUT empty, its log goes to stderr and the calling script exits with status 1.
gimp_batch() {
  local work=$1 out=$2 batch=$3 status=0
  shift 3
  gimp_profile "$work"
  gimp_run "$work" "$@" -b "$batch" -b '(gimp-quit 0)' >"$work/log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$out" ] || grep -q 'execution error' "$work/log"; then
    echo "$(basename "$0"): GIMP failed (status $status):" >&2
    cat "$work/log" >&2
    exit 1
  fi
}

# GIMP in WORK, as gimp_batch runs it, with the further GIMP OPTIONs.
gimp_run() {
  local work=$1
  shift
  mkdir -p "$work/tmp"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" GIMP2_DIRECTORY="$work/gimp" \
    TMPDIR="$work/tmp" \
    timeout -k 10 "${GIMP_TIMEOUT:-300}" gimp-console-2.10 -i -f -n -c --no-interface \
    --pdb-compat-mode=off "$@" </dev/null
}

# Fills WORK with a blank profile. GIMP spends three quarters of its first start in a profile
# asking every plug-in what it offers and filling its caches; the profile of one blank start,
# kept in the temporary folder, is copied instead (GIMP asks again any plug-in changed since).
# Made in a folder of its own and renamed into place, so that tests run side by side never see
# half of one.
gimp_profile() {
  local work=$1 seed
  seed=${TMPDIR:-/tmp}/mrv2psd-gimp-profile-$(id -u)
  if [ ! -d "$seed" ]; then
    local fresh
    fresh=$(mktemp -d "$seed.XXXXXX")
    if gimp_run "$fresh" -d -b '(gimp-quit 0)' >/dev/null 2>&1; then
      rm -rf "$fresh/tmp"
      mv -T "$fresh" "$seed" 2>/dev/null || rm -rf "$fresh"  # another test's came first
    else
      rm -rf "$fresh"
      return 0  # GIMP fails again in the run itself, which reports it
    fi
  fi
  cp -a "$seed/." "$work/"
}

# Sets `work` to a fresh temporary folder, removed when the calling script exits (once: a later
# call keeps it), and `files` to the full paths of FILE..., each a Script-Fu string after a space.
#
#     gimp_files FILE...
gimp_files() {
  if [ -z "${work:-}" ]; then  # one folder for every list of a run
    work=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-gimp.XXXXXX")
    trap 'rm -rf "$work"' EXIT
  fi
  files=
  local file
  for file in "$@"; do
    case "$file" in
      *\"*|*\\*) echo "$(basename "$0"): unsupported file name: $file" >&2; exit 2 ;;
    esac
    files+=" \"$(realpath "$file")\""
  done
}
