#!/usr/bin/env bash
# Uploads one 200 MB file to a pyftpdlib server on loopback, with our client (4096- and
# 65536-byte blocks) and with curl -T, and prints the throughputs and ratios. The rounds alternate
# between the two clients so a busy machine weighs on both alike.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QP_BENCH_BUILD_DIR:-build-bench-h6}
runs=5

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_BENCH=ON -DQP_TESTS=OFF >/dev/null
cmake --build "$build" --target ftp_upload_bench -j2 | tail -n 20

work=$(mktemp -d /tmp/qp-bench-XXXXXX)
mkdir "$work/root"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/upload.bin"
size=$(stat -c %s "$work/upload.bin")

# shellcheck source=bench/ftp_server.sh
source bench/ftp_server.sh # both scripts run from the repository root
start_bench_server

for round in $(seq "$runs"); do
    start=$(date +%s.%N)
    curl -sS --max-time 600 -T "$work/upload.bin" "ftp://bench:bench@127.0.0.1:$port/curl.bin"
    echo "$start $(date +%s.%N)" >>"$work/curl-times"
    QP_FTP_PORT=$port QP_FTP_USER=bench QP_FTP_PASSWORD=bench QP_FTP_FILE="$work/upload.bin" \
        "$build/bench/ftp_upload_bench" --benchmark_format=json \
        --benchmark_out="$work/ours-$round.json" >/dev/null
done
cmp -s "$work/upload.bin" "$work/root/curl.bin"
cmp -s "$work/upload.bin" "$work/root/bench.bin"

/usr/bin/python3 - "$work" "$size" "$runs" <<'PY'
import json, sys
work, size, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
curl_seconds = sum(float(e) - float(s) for s, e in (l.split() for l in open(f"{work}/curl-times")))
curl = size * runs / curl_seconds / 1e6
seconds = {}
for r in range(1, runs + 1):
    for b in json.load(open(f"{work}/ours-{r}.json"))["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        block = int(b["name"].split("/")[1])
        seconds[block] = seconds.get(block, 0.0) + b["real_time"] / 1e3  # milliseconds
print(f"file: {size / 1e6:.0f} MB, {runs} uploads per client, pyftpdlib on 127.0.0.1")
print(f"curl -T             : {curl:8.1f} MB/s")
for block, total in sorted(seconds.items()):
    ours = size * runs / total / 1e6
    print(f"quillpost {block:>6} B  : {ours:8.1f} MB/s   ours/curl = {ours / curl:.2f}")
PY
