# Sourced by the corpus checks that run over the six spring4d packages:
#
#   source "$root/.ci/corpus-checks/spring4d_project.bash"
#   use_spring4d_project "$root" "$corpus"   # sets $work and $project
#
# Not a check itself (the checks are the *.sh files beside it).

# Sets $work to a fresh temporary folder, removed when the check exits, and $project to
# the documentation project kept in the tests below ROOT
# (quillstone/src/cli/tests/corpus/Spring4D.qsproj), whose sources name ../shared/corpus
# relative to the repository. When CORPUS (an absolute path) is not that folder, $project
# is a copy in $work whose sources name CORPUS.
use_spring4d_project() {
  local root=$1 corpus=$2
  project=$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ "$corpus" != "$(cd "$root/.." && pwd)/shared/corpus" ]; then
    sed "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" "$project" >"$work/Spring4D.qsproj"
    project=$work/Spring4D.qsproj
  fi
}
