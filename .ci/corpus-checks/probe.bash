# Sourced by the corpus checks that run the probe, from the repository root:
#
#   source .ci/corpus-checks/probe.bash
#   use_probe sema.sh sema   # sets $probe; skips the check when it has no sema subcommand
#
# Not a check itself (the checks are the *.sh files beside it).

# Sets $probe to KESTRINE_PROBE or the default build and fails the check CHECK when it is
# not built. With SUBCOMMAND, ends the check as skipped when the probe lacks it.
use_probe() {
  local check=$1 subcommand=${2:-}
  probe=${KESTRINE_PROBE:-build/bin/kestrine-probe}
  [ -x "$probe" ] || { echo "$check: $probe is not built" >&2; exit 1; }
  if [ -n "$subcommand" ] && ! "$probe" --help 2>&1 | grep -qw "$subcommand"; then
    echo "$check: the probe has no $subcommand subcommand yet; skipped"
    exit 0
  fi
}
