#!/usr/bin/env bash
# Times `quillpost-cli publish` as a user runs it (the whole process: load the project, write the
# RSS file, connect, send every file) against curl sending the same files in one session, on a
# pyftpdlib server on loopback. Two cases: 200 enclosures of 4 KB, and one 200 MB enclosure with
# its RSS and project files. Runs alternate between the two tools so a busy machine weighs on
# both alike; both send everything on every run (--no-date-check).
# Usage: bench/publish_vs_curl.sh [RUNS]   (QP_BENCH_BUILD_DIR: a Release build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${QP_BENCH_BUILD_DIR:-build-bench}
runs=${1:-5}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_BENCH=ON -DQP_TESTS=OFF >/dev/null
cmake --build "$build" --target quillpost-cli -j2 | tail -n 20
cli=$root/$build/src/cli/quillpost-cli
[[ -x $cli ]] || cli=$(find "$root/$build" -name quillpost-cli -type f -perm -u+x | head -n 1)

work=$(mktemp -d /tmp/qp-publish-bench-XXXXXX)
mkdir "$work/root"
# shellcheck source=bench/ftp_server.sh
source bench/ftp_server.sh # both scripts run from the repository root
start_bench_server

mkdir "$work/small" "$work/large"
small=()
for i in $(seq -w 1 200); do
    head -c 4096 /dev/urandom >"$work/small/ep$i.mp3"
    small+=("$work/small/ep$i.mp3")
done
write_project "$work/small/show.qprj" "${small[@]}"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/large/ep.mp3"
write_project "$work/large/show.qprj" "$work/large/ep.mp3"
# The RSS file exists once the tool ran; curl sends the same three files.
(cd "$work/large" && QUILLPOST_FTP_PASSWORD=bench "$cli" publish show.qprj --no-date-check >/dev/null)
large=("$work/large/ep.mp3" "$work/large/show.Xml" "$work/large/show.qprj")

now() { date +%s.%N; }
list() { local IFS=,; echo "{$*}"; }

for case in small large; do
    files=()
    if [[ $case == small ]]; then files=("${small[@]}"); else files=("${large[@]}"); fi
    for round in $(seq "$runs"); do
        start=$(now)
        (cd "$work/$case" && QUILLPOST_FTP_PASSWORD=bench "$cli" publish show.qprj \
            --no-date-check >/dev/null)
        echo "$start $(now)" >>"$work/$case-ours"
        start=$(now)
        curl -sS --max-time 600 --ftp-create-dirs -T "$(list "${files[@]}")" \
            "ftp://bench:bench@127.0.0.1:$port/curl-$case/" >/dev/null
        echo "$start $(now)" >>"$work/$case-curl"
    done
done
cmp -s "$work/large/ep.mp3" "$work/root/site/media/ep.mp3"
cmp -s "$work/small/ep200.mp3" "$work/root/site/media/ep200.mp3"

/usr/bin/python3 - "$work" "$runs" <<'PY'
import sys
work, runs = sys.argv[1], int(sys.argv[2])
def times(name):
    return [float(e) - float(s) for s, e in (l.split() for l in open(f"{work}/{name}"))]
print(f"pyftpdlib on 127.0.0.1, {runs} runs each, whole processes, seconds")
for case, label in (("small", "200 files of 4 KB"), ("large", "200 MB + RSS + project")):
    ours, curl = times(f"{case}-ours"), times(f"{case}-curl")
    fmt = lambda t: " ".join(f"{x:.3f}" for x in t)
    print(f"{label:24}: quillpost {fmt(ours)}")
    print(f"{'':24}  curl      {fmt(curl)}")
    print(f"{'':24}  median ours/curl = {sorted(ours)[runs // 2] / sorted(curl)[runs // 2]:.2f}")
PY
