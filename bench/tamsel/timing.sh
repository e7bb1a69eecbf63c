# Timing helpers of the tool's bench scripts, which set $runs before using them.

# Milliseconds per run of "$@", median and mean over $runs runs after one warm-up.
time_runs() {
    "$@" >/dev/null
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1; sum += $1 }
        END { printf "median %.1f ms, mean %.1f ms, min %.1f ms", t[int((NR + 1) / 2)] / 1000, sum / NR / 1000, t[1] / 1000 }'
}

# Microseconds one run of "$@" takes.
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs "$1" and "$2" in turn, $runs times each after one warm-up, and prints each one's median and the
# median of the pairs' ratios: taken in turn, the ratio holds while other work on the machine comes and goes.
time_pair() {
    "$1" >/dev/null
    "$2" >/dev/null
    local first=() second=() ratios=()
    for _ in $(seq "$runs"); do
        local a b
        a=$(elapsed "$1")
        b=$(elapsed "$2")
        first+=("$a")
        second+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')")
    done
    awk -v a="$(median "${first[@]}")" -v b="$(median "${second[@]}")" -v r="$(median "${ratios[@]}")" \
        'BEGIN { printf "median %.1f ms beside %.1f ms, median ratio of the pairs %.2f", a / 1000, b / 1000, r }'
}

# Copies the store in data folder "$1" to data folder "$2", for a BASELINE binary to read beside the shell
# reading the same copy. BASELINE_BEFORE_TURN_INDEXES=1 leaves the copy as a build before the speaker
# turns' indexes left it (without them and without their migration), so that such a build opens it.
baseline_store() {
    mkdir -p "$2"
    cp "$1/tamsel.sqlite" "$2/tamsel.sqlite"
    if [ -n "${BASELINE_BEFORE_TURN_INDEXES:-}" ]; then
        sqlite3 "$2/tamsel.sqlite" "DROP INDEX IF EXISTS speaker_turn_meeting_start;
            DROP INDEX IF EXISTS speaker_turn_meeting_length; DELETE FROM schema_migrations WHERE identifier = 'v15';"
    fi
}
