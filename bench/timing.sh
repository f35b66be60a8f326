# Sourced by the comparison scripts. best CMD...: the best wall time in seconds of
# $runs runs (default 3), after one warm-up run.
best() {
  "$@" >/dev/null 2>&1 || true
  local best=""
  for _ in $(seq "${runs:-3}"); do
    local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 $best" | awk '{d=$2-$1; if ($3=="" || d<$3) print d; else print $3}')
  done
  echo "$best"
}
