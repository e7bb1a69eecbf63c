#!/usr/bin/env bash
# Times `tamsel meeting ID` on one three-hour meeting as a whole process (start-up, read-only opening,
# reading, markdown), beside the sqlite3 shell reading the same rows (the meeting, its segments by
# start with their word timings, its speaker turns, its notes and the vocabulary) from the same file;
# then `tamsel meeting ID --from 1:00:00 --to 1:09:59`, ten minutes of it, beside the shell reading the
# rows of that range (its segments and the speaker turns over it); and ten minutes of a twelve-hour
# meeting, `--from 5:20:00 --to 5:30:00`, in turn with the shell reading the rows of that range (the
# range must cost what the range holds, not the meeting), with the median ratio of the pairs.
#
#     bench/tamsel/meeting-vs-sqlite.sh [runs]     (default 20)
#
# Uses the "default" build tree; BUILD_DIR overrides it. BASELINE names another tamsel binary (an
# older build) to time in the same run, for before-and-after figures, on a copy of each store as its build
# left it (see baseline_store in timing.sh), beside the shell reading that copy; copy it beside
# the built one (build/default/tamsel/), where it finds the spell checker's module: elsewhere it reads
# without one, and its markdown differs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/default}"
runs="${1:-20}"

if [ -z "${BUILD_DIR:-}" ]; then
    (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target tamsel tamsel_bench_long_meeting >/dev/null)
fi
command -v sqlite3 >/dev/null || { echo "meeting-vs-sqlite: the sqlite3 shell is missing (scripts/install-deps)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$work/data/com.tamselvoice.app.dev"
echo "generating the store (one three-hour meeting)..." >&2
id="$("$build/bench/tamsel/tamsel_bench_long_meeting" "$data")"
store="$data/tamsel.sqlite"
blob="X'${id//-/}'"
echo "generating the second store (one twelve-hour meeting)..." >&2
long_data="$work/long/com.tamselvoice.app.dev"
long_id="$("$build/bench/tamsel/tamsel_bench_long_meeting" "$long_data" 12)"
long_store="$long_data/tamsel.sqlite"
long_blob="X'${long_id//-/}'"
echo "generating the third store (twelve hours, a vocabulary near none of its words)..." >&2
distant_data="$work/distant/com.tamselvoice.app.dev"
distant_id="$("$build/bench/tamsel/tamsel_bench_long_meeting" "$distant_data" 12 distant)"
distant_store="$distant_data/tamsel.sqlite"
distant_blob="X'${distant_id//-/}'"

sql="SELECT * FROM meeting WHERE id = $blob;
     SELECT * FROM segment WHERE meeting_id = $blob ORDER BY start_ms;
     SELECT * FROM speaker_turn WHERE meeting_id = $blob ORDER BY start_ms;
     SELECT * FROM meeting_notes WHERE meeting_id = $blob;
     SELECT * FROM vocabulary;"

range_sql="SELECT * FROM meeting WHERE id = $blob;
     SELECT * FROM segment WHERE meeting_id = $blob AND start_ms BETWEEN 3600000 AND 4199999 ORDER BY start_ms;
     SELECT * FROM speaker_turn WHERE meeting_id = $blob AND end_ms >= 3600000 AND start_ms <= 4199999 ORDER BY start_ms;
     SELECT * FROM meeting_notes WHERE meeting_id = $blob;
     SELECT * FROM vocabulary;"

long_range_sql="SELECT * FROM meeting WHERE id = $long_blob;
     SELECT * FROM segment WHERE meeting_id = $long_blob AND start_ms BETWEEN 19200000 AND 19800999 ORDER BY start_ms;
     SELECT * FROM speaker_turn WHERE meeting_id = $long_blob AND end_ms >= 19200000 AND start_ms <= 19800999 ORDER BY start_ms;
     SELECT * FROM meeting_notes WHERE meeting_id = $long_blob;
     SELECT * FROM vocabulary;"

distant_range_sql="${long_range_sql//$long_blob/$distant_blob}"

# time_runs and time_pair, over $runs runs.
source "$root/bench/tamsel/timing.sh"
if [ -n "${BASELINE:-}" ]; then
    baseline_store "$data" "$work/baseline/com.tamselvoice.app.dev"
    baseline_store "$long_data" "$work/baseline-long/com.tamselvoice.app.dev"
fi

# tamsel keeps the spell checker's answers in its cache folder: the warm-up run fills it, as a user's
# first read of a meeting does, and the timed runs read it.
tamsel_meeting() { XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$build/tamsel/tamsel" meeting "$id"; }
baseline_meeting() { XDG_DATA_HOME="$work/baseline" XDG_CACHE_HOME="$work/baseline-cache" "$BASELINE" meeting "$id"; }
sqlite_rows() { sqlite3 -readonly "$store" "$sql"; }
tamsel_range() { XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$build/tamsel/tamsel" meeting "$id" --from 1:00:00 --to 1:09:59; }
sqlite_range_rows() { sqlite3 -readonly "$store" "$range_sql"; }
tamsel_long_range() { XDG_DATA_HOME="$work/long" XDG_CACHE_HOME="$work/cache" "$build/tamsel/tamsel" meeting "$long_id" --from 5:20:00 --to 5:30:00; }
sqlite_long_range_rows() { sqlite3 -readonly "$long_store" "$long_range_sql"; }
baseline_long_range() { XDG_DATA_HOME="$work/baseline-long" XDG_CACHE_HOME="$work/baseline-cache" "$BASELINE" meeting "$long_id" --from 5:20:00 --to 5:30:00; }
baseline_sqlite_long_range_rows() { sqlite3 -readonly "$work/baseline-long/com.tamselvoice.app.dev/tamsel.sqlite" "$long_range_sql"; }
tamsel_distant_range() { XDG_DATA_HOME="$work/distant" XDG_CACHE_HOME="$work/distant-cache" "$build/tamsel/tamsel" meeting "$distant_id" --from 5:20:00 --to 5:30:00; }
sqlite_distant_range_rows() { sqlite3 -readonly "$distant_store" "$distant_range_sql"; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "tamsel meeting ($(tamsel_meeting | wc -c) bytes of markdown): $(time_runs tamsel_meeting)"
if [ -n "${BASELINE:-}" ]; then
    if ! cmp -s <(tamsel_meeting) <(baseline_meeting); then
        echo "meeting-vs-sqlite: the baseline's markdown differs" >&2
    fi
    echo "baseline tamsel ($(baseline_meeting | wc -c) bytes of markdown): $(time_runs baseline_meeting)"
fi
echo "sqlite3, the same rows ($(sqlite_rows | wc -c) bytes):       $(time_runs sqlite_rows)"
echo "tamsel meeting, ten minutes of it ($(tamsel_range | wc -c) bytes): $(time_runs tamsel_range)"
echo "sqlite3, the rows of the range ($(sqlite_range_rows | wc -c) bytes): $(time_runs sqlite_range_rows)"
echo "tamsel meeting, ten minutes of twelve hours ($(tamsel_long_range | wc -c) bytes), in turn with"
echo "  sqlite3, the rows of that range ($(sqlite_long_range_rows | wc -c) bytes): $(time_pair tamsel_long_range sqlite_long_range_rows)"
if [ -n "${BASELINE:-}" ]; then
    if ! cmp -s <(tamsel_long_range) <(baseline_long_range); then
        echo "meeting-vs-sqlite: the baseline's markdown of the range differs" >&2
    fi
    echo "baseline tamsel, the same range of its copy, in turn with the same rows of that copy: $(time_pair baseline_long_range baseline_sqlite_long_range_rows)"
fi
echo "tamsel meeting, that range with a distant vocabulary ($(tamsel_distant_range | wc -c) bytes), in turn with"
echo "  sqlite3, the rows of that range ($(sqlite_distant_range_rows | wc -c) bytes): $(time_pair tamsel_distant_range sqlite_distant_range_rows)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
