#!/usr/bin/env bash
# Times `quillpost-cli publish` as a user runs it (the whole process: load the project, write the
# RSS file, connect, send every file) against curl sending the same files in one session, on a
# pyftpdlib server on loopback. Runs alternate between the tools so a busy machine weighs on all
# alike; every run sends everything (--no-date-check). The cases:
# - 200 enclosures of 4 KB, replacing the copies of the run before;
# - one 200 MB enclosure with its RSS and project files, replacing the copies of the run before:
#   curl overwrites in place, and also, as quillpost does, sends each file under a temporary name
#   renamed into place (so no listener ever gets half a file);
# - the same three files sent into a new folder each run, as a first publish.
# Replacing a file by a rename makes the server's file system (ext4 here) start writing the new
# copy to disk at the rename; overwriting in place starts it when the file is closed.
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
timed() { # NAME COMMAND...: appends the command's start and end to $work/NAME
    local start
    start=$(now)
    "${@:2}" >/dev/null
    echo "$start $(now)" >>"$work/$1"
}
publish() { (cd "$1" && QUILLPOST_FTP_PASSWORD=bench "$cli" publish show.qprj --no-date-check 2>/dev/null); }
# curl sending each file under a temporary name renamed into place, in one session.
curl_safe() {
    local folder=$1 args=() f
    shift
    for f in "$@"; do
        args+=(--next -sS --max-time 600 --ftp-create-dirs -T "$f"
            "ftp://bench:bench@127.0.0.1:$port/$folder/.${f##*/}.part"
            -Q "-RNFR .${f##*/}.part" -Q "-RNTO ${f##*/}")
    done
    curl "${args[@]:1}"
}

for round in $(seq "$runs"); do
    timed small-ours publish "$work/small"
    timed small-curl curl -sS --max-time 600 --ftp-create-dirs -T "$(list "${small[@]}")" \
        "ftp://bench:bench@127.0.0.1:$port/curl-small/"
done
for round in $(seq "$runs"); do
    timed large-ours publish "$work/large"
    timed large-curl curl -sS --max-time 600 --ftp-create-dirs -T "$(list "${large[@]}")" \
        "ftp://bench:bench@127.0.0.1:$port/curl-large/"
    timed large-curl-safe curl_safe curl-safe "${large[@]}"
done
cmp -s "$work/large/ep.mp3" "$work/root/site/media/ep.mp3"
cmp -s "$work/large/ep.mp3" "$work/root/curl-safe/ep.mp3"
cmp -s "$work/small/ep200.mp3" "$work/root/site/media/ep200.mp3"
# A first publish: a folder of its own each run, for both tools.
for round in $(seq "$runs"); do
    site_folder=first$round/ write_project "$work/large/show.qprj" "$work/large/ep.mp3"
    timed first-ours publish "$work/large"
    timed first-curl curl -sS --max-time 600 --ftp-create-dirs -T "$(list "${large[@]}")" \
        "ftp://bench:bench@127.0.0.1:$port/curl-first$round/"
done
cmp -s "$work/large/ep.mp3" "$work/root/first$runs/media/ep.mp3"

/usr/bin/python3 - "$work" "$runs" <<'PY'
import sys
work, runs = sys.argv[1], int(sys.argv[2])
def times(name):
    return [float(e) - float(s) for s, e in (l.split() for l in open(f"{work}/{name}"))]
median = lambda t: sorted(t)[len(t) // 2]
fmt = lambda t: " ".join(f"{x:.3f}" for x in t)
print(f"pyftpdlib on 127.0.0.1, {runs} runs each, whole processes, seconds")
for case, label, peers in (
        ("small", "200 files of 4 KB", (("curl", "curl"),)),
        ("large", "200 MB + RSS + project", (("curl", "curl"), ("curl-safe", "curl, temp+rename"))),
        ("first", "200 MB, first publish", (("curl", "curl"),))):
    ours = times(f"{case}-ours")
    print(f"{label:24}: quillpost         {fmt(ours)}")
    for peer, name in peers:
        theirs = times(f"{case}-{peer}")
        print(f"{'':24}  {name:17} {fmt(theirs)}   median ours/peer = {median(ours) / median(theirs):.2f}")
PY
