#!/usr/bin/env bash
# The host program as a user starts it: on a group, with the extension and its one server
# child; SIGTERM ends it as closing the window does, with status 0 and no server left.
#
#   host_program_test.sh build/bin/quillstone-host examples/sample/Sample.groupproj
set -euo pipefail
host=$1
group=$2
data_home=$(mktemp -d)
trap 'rm -rf "$data_home"' EXIT
export XDG_DATA_HOME=$data_home

"$host" --group "$group" &
pid=$!

servers() { pgrep -P "$pid" -x quillstone || true; }
server=""
for _ in $(seq 1 200); do
  server=$(servers)
  [ -n "$server" ] && break
  sleep 0.05
done
if [ -z "$server" ]; then
  echo "no server child of the host"
  kill "$pid" 2>/dev/null || true
  exit 1
fi
if [ "$(servers | wc -l)" -ne 1 ]; then
  echo "more than one server child: $(servers | tr '\n' ' ')"
  kill "$pid"
  exit 1
fi

# At once, while the host may still be starting: it must end all the same.
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the host ended with status $status"
  exit 1
fi
for _ in $(seq 1 100); do
  kill -0 "$server" 2>/dev/null || { echo "host and server ended"; exit 0; }
  sleep 0.05
done
echo "server $server outlived the host"
exit 1
