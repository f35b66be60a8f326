#!/usr/bin/env bash
# vkscan with a ClamAV database against clamscan with the same database, side by
# side in one run: 100,000 .hdb and 10,000 .ndb generated signatures, a corpus of
# plain files and archives (zip, tar.gz, gzip, bzip2, nested) with planted samples.
# Checks that both report the same "PATH: NAME FOUND" lines, then prints the best
# wall time of each (warm page cache), the database load time alone (an empty
# folder scanned) and the peak memory (GNU time's maximum resident set); then
# clamdscan --multiscan against a clamd of its own when clamav-daemon is installed.
# RUNS (default 3) timed runs each, THREADS (default: every core) scan threads.
#
# Usage: bench/clamav_compare.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR: an optimised build (cmake --preset bench; default build/bench)
#   needs: clamscan, python3, /usr/bin/time; clamd and clamdscan for the last row
set -euo pipefail
build=$(realpath "${1:-build/bench}")
work=${2:-$(mktemp -d /tmp/vkclam-XXXXXX)}
mkdir -p "$work"
vkscan="$build/bin/vkscan"
# The own demo database goes first, as it does for a user.
[ -f "$build/bin/signatures.dat" ] || cmake --build "$build" --target vkscan demo_database
export VANDRELKAST_HOME="$build/bin"
runs=${RUNS:-3}
files=${FILES:-3000}

if [ ! -f "$work/corpus.done" ]; then
  echo "generating database and corpus in $work ..."
  python3 - "$work" "$files" <<'EOF'
import bz2, gzip, hashlib, io, os, random, sys, tarfile, zipfile
work, nfiles = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261213)
db = os.path.join(work, 'db'); corpus = os.path.join(work, 'corpus')
os.makedirs(db, exist_ok=True); os.makedirs(corpus, exist_ok=True)
def blob(n): return rng.randbytes(n)
# Samples the signatures are made from; every 50th hash and every 20th body is planted.
hashed = [blob(rng.randint(200, 4000)) for _ in range(100000)]
bodies = [blob(24) for _ in range(10000)]
with open(os.path.join(db, 'bench.hdb'), 'w') as f:
    for i, b in enumerate(hashed):
        f.write('%s:%d:Bench.Hash.%d\n' % (hashlib.md5(b).hexdigest(), len(b), i))
with open(os.path.join(db, 'bench.ndb'), 'w') as f:
    for i, b in enumerate(bodies):
        h = b.hex()
        f.write('Bench.Body.%d:0:*:%s??%s{0-4}%s\n' % (i, h[:16], h[18:32], h[32:]))
def planted(i):
    if i % 7 == 0: return hashed[(i * 50) % len(hashed)]
    if i % 11 == 0:
        b = bodies[(i * 20) % len(bodies)]
        return blob(rng.randint(100, 20000)) + b[:8] + b'\x00' + b[9:16] + b'xy' + b[16:] + blob(500)
    return None
def payload(i):
    p = planted(i)
    return p if p is not None else blob(rng.choice([2000, 20000, 200000, 1000000]))
def tgz(members):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode='w:gz') as t:
        for n, b in members:
            info = tarfile.TarInfo(n); info.size = len(b); t.addfile(info, io.BytesIO(b))
    return buf.getvalue()
for i in range(nfiles):
    d = os.path.join(corpus, 'd%02d' % (i % 40)); os.makedirs(d, exist_ok=True)
    kind = i % 10
    data = payload(i)
    name = os.path.join(d, 'f%05d' % i)
    if kind == 1:
        with zipfile.ZipFile(name + '.zip', 'w', zipfile.ZIP_DEFLATED) as z:
            z.writestr('a.bin', data); z.writestr('b.bin', blob(3000))
    elif kind == 2: open(name + '.tar.gz', 'wb').write(tgz([('x/a.bin', data), ('x/b.bin', blob(5000))]))
    elif kind == 3: open(name + '.gz', 'wb').write(gzip.compress(data))
    elif kind == 4: open(name + '.bz2', 'wb').write(bz2.compress(data))
    elif kind == 5:
        with zipfile.ZipFile(name + '.zip', 'w') as z: z.writestr('inner.tar.gz', tgz([('a.bin', data)]))
    else: open(name + '.bin', 'wb').write(data)
EOF
  touch "$work/corpus.done"
fi
corpus="$work/corpus"
db="$work/db"
mkdir -p "$work/empty"
bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
nfiles=$(find "$corpus" -type f | wc -l)
echo "database: $(wc -l < "$db/bench.hdb") .hdb + $(wc -l < "$db/bench.ndb") .ndb signatures"
echo "corpus: $nfiles files ($(find "$corpus" -name '*.zip' -o -name '*.gz' -o -name '*.bz2' | wc -l) archives), $((bytes / 1048576)) MiB"

# Both exit 1 when they found something.
found_vk()   { { "$vkscan" --database "$db" --no-summary "$corpus" || true; } | grep ' FOUND$' | sort; }
found_clam() { { clamscan -r --no-summary -i -d "$db" "$corpus" || true; } | grep ' FOUND$' | sort; }
echo "checking results..."
found_vk > "$work/found-vkscan.txt"
found_clam > "$work/found-clamscan.txt"
if cmp -s "$work/found-vkscan.txt" "$work/found-clamscan.txt"; then
  echo "  vkscan and clamscan report the same $(wc -l < "$work/found-clamscan.txt") detections"
else
  echo "  DIFFERENT RESULTS"; diff "$work/found-vkscan.txt" "$work/found-clamscan.txt" | head -5; exit 1
fi

. "$(dirname "$0")/timing.sh"
threads=${THREADS:-$(nproc)}
# measure CMD...: best wall time in seconds and largest resident set in MB of
# $runs runs under GNU time (the result check above has warmed the page cache).
measure() {
  local best="" mem=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    read -r t m < <(tail -n 1 "$work/time.txt")
    best=$(echo "$t $best" | awk '{if ($2=="" || $1<$2) print $1; else print $2}')
    [ "$m" -gt "$mem" ] && mem=$m
  done
  echo "$best $((mem / 1024))"
}
row() {  # NAME SECONDS LOAD_SECONDS PEAK_MB
  printf '%-34s %8.2f s %8.1f MB/s %7.2f s load %6d MB peak\n' "$1" "$2" \
    "$(echo "$bytes $2" | awk '{print $1/1e6/$2}')" "$3" "$4"
}

echo
printf '%-34s %10s %13s %12s %12s\n' tool time throughput load memory
read -r t m < <(measure "$vkscan" --threads "$threads" --database "$db" --no-summary "$corpus")
read -r load _ < <(measure "$vkscan" --database "$db" --no-summary "$work/empty")
row "vkscan --threads $threads --database DB" "$t" "$load" "$m"
read -r t m < <(measure clamscan -r --no-summary -i -d "$db" "$corpus")
read -r load _ < <(measure clamscan --no-summary -d "$db" "$work/empty")
row "clamscan -d DB" "$t" "$load" "$m"

# clamd on a socket of its own, with the same database and one scanning thread
# a core (MaxThreads counts the thread that serves MULTISCAN too).
if command -v clamd >/dev/null && command -v clamdscan >/dev/null; then
  conf="$work/clamd.conf"
  # DisableCache: clamd would answer the timed run from what it learnt in the first.
  printf 'Foreground yes\nDisableCache yes\nLocalSocket %s\nDatabaseDirectory %s\nMaxThreads %s\nLogFile %s\nTemporaryDirectory %s\n' \
    "$work/clamd.sock" "$db" "$((threads + 1))" "$work/clamd.log" "$work/empty" > "$conf"
  rm -f "$work/clamd.sock"
  t0=$(date +%s.%N)
  clamd --config-file="$conf" >/dev/null 2>&1 &
  clamd_pid=$!
  trap 'kill "$clamd_pid" 2>/dev/null || true' EXIT
  # Up to 60 s for the database to load: clamd answers a ping only once it has.
  for _ in $(seq 600); do
    clamdscan --config-file="$conf" --ping 1 >/dev/null 2>&1 && break
    kill -0 "$clamd_pid" 2>/dev/null || { echo "clamd did not start: $(tail -n 3 "$work/clamd.log")"; exit 1; }
    sleep 0.1
  done
  load=$(echo "$t0 $(date +%s.%N)" | awk '{print $2-$1}')
  { clamdscan --config-file="$conf" --multiscan --no-summary -i "$corpus" || true; } | grep ' FOUND$' | sort > "$work/found-clamd.txt"
  cmp -s "$work/found-clamd.txt" "$work/found-clamscan.txt" || echo "  clamd reports other detections than clamscan"
  read -r t _ < <(measure clamdscan --config-file="$conf" --multiscan --no-summary -i "$corpus")
  m=$(( $(awk '/VmHWM/ {print $2}' "/proc/$clamd_pid/status") / 1024 ))
  row "clamdscan --multiscan ($threads threads)" "$t" "$load" "$m"
  kill "$clamd_pid"; wait "$clamd_pid" 2>/dev/null || true
else
  echo "clamdscan --multiscan: not measured (install clamav-daemon)"
fi
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(shared machine: other builds and benchmarks may have run at the same time)"
