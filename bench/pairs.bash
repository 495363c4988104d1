# Shared by the benchmarks that set our work beside a peer tool's: timing in interleaved pairs, and
# the load the figures were taken under. Runs $RUNS pairs (5 unless told).
runs=${RUNS:-5}

# Warm, interleaved pairs of two commands given as function names (ours first, then the peer's),
# $runs of them, so both sides meet the same load: prints the median of the pairs' ratios and
# the median seconds of each side.
paired() {
    local a=$1 b=$2 t0 t1 t2
    "$a" >/dev/null
    "$b" >/dev/null
    local samples=""
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N)
        "$a" >/dev/null
        t1=$(date +%s%N)
        "$b" >/dev/null
        t2=$(date +%s%N)
        samples+="$((t1 - t0)) $((t2 - t1))"$'\n'
    done
    printf '%s' "$samples" | awk '
        function median(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        { n++; r[n] = $1 / $2; a[n] = $1 / 1e9; b[n] = $2 / 1e9 }
        END { printf "%.2f %.3f %.3f\n", median(r, n), median(a, n), median(b, n) }'
}

# The one-minute load average, said beside every figure.
load_average() { cut -d' ' -f1 /proc/loadavg; }
