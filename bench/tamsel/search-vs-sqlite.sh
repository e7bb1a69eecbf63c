#!/usr/bin/env bash
# Times `tamsel search` as a whole process (start-up, read-only opening, retrieval,
# formatting) on the generated 2,000-meeting store, for common words and for a rare one, each in
# turn with the same full-text query run by the sqlite3 shell on the same file; then
# `tamsel meetings --limit 1` in turn with the shell sending its listing query and reading one
# row, and the start-up of both programs.
#
#     bench/tamsel/search-vs-sqlite.sh [runs]     (default 20)
#
# Uses the "default" build tree; BUILD_DIR overrides it. BASELINE names another tamsel binary (an
# older build) to time beside the same peers in the same run, for before-and-after figures, on a copy of
# the store as its build left it (see baseline_store in timing.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/default}"
runs="${1:-20}"
# Common words (ranks 40 and 60 of the generated vocabulary) and a rare one (rank 1,200).
common_words=(budget review)
rare_words=(incident)

if [ -z "${BUILD_DIR:-}" ]; then
    (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target tamsel tamsel_bench_store >/dev/null)
fi
command -v sqlite3 >/dev/null || { echo "search-vs-sqlite: the sqlite3 shell is missing (scripts/install-deps)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$work/data/com.tamselvoice.app.dev"
echo "generating the store (2,000 meetings)..." >&2
"$build/bench/tamsel/tamsel_bench_store" "$data"
store="$data/tamsel.sqlite"

# The candidate query of the tool's search for the words given, as it reaches SQLite.
candidate_sql() {
    local match="" word
    for word in "$@"; do
        match="${match:+$match OR }$word*"
    done
    echo "SELECT meeting.id AS id, min(search_index.rank) AS best FROM search_index
     JOIN meeting ON meeting.id = search_index.ref_id
     WHERE search_index MATCH '$match' AND search_index.kind = 'meeting' AND meeting.state = 'ready'
     GROUP BY meeting.id ORDER BY best LIMIT 5;"
}

# The listing query of `tamsel meetings --limit 1`, as it reaches SQLite, and the least a reader of one
# meeting row asks of it.
list_sql="SELECT r.*, (SELECT s.text FROM segment s WHERE s.meeting_id = r.id ORDER BY s.start_ms LIMIT 1)
     AS first_segment FROM (SELECT m.id, m.title, m.source, m.started_at, m.ended_at, m.calendar_event_id,
     m.attendees, m.state, m.transcription_error, n.user_notes, n.revision, n.enhancement_state,
     n.enhancement_notes_revision, n.enhancement_failed_reason, n.enhancement_markdown IS NOT NULL AS
     has_enhanced_notes FROM meeting m LEFT JOIN meeting_notes n ON n.meeting_id = m.id WHERE m.started_at >=
     (SELECT min(started_at) FROM (SELECT started_at FROM meeting ORDER BY rowid DESC LIMIT 1))
     ORDER BY m.started_at DESC LIMIT 1) r ORDER BY r.started_at DESC;"
one_row_sql="SELECT * FROM meeting LIMIT 1;"

# time_runs and time_pair, over $runs runs.
source "$root/bench/tamsel/timing.sh"
if [ -n "${BASELINE:-}" ]; then
    baseline_store "$data" "$work/baseline/com.tamselvoice.app.dev"
fi
baseline_file="$work/baseline/com.tamselvoice.app.dev/tamsel.sqlite"

query_words=()
tamsel_search() { XDG_DATA_HOME="$work/data" "$build/tamsel/tamsel" search "${query_words[@]}"; }
# Start-up and read-only opening alone, for scale.
tamsel_list() { XDG_DATA_HOME="$work/data" "$build/tamsel/tamsel" meetings --limit 1; }
baseline_search() { XDG_DATA_HOME="$work/baseline" "$BASELINE" search "${query_words[@]}"; }
baseline_list() { XDG_DATA_HOME="$work/baseline" "$BASELINE" meetings --limit 1; }
query_sql=""
sqlite_query() { sqlite3 -readonly "$store" "$query_sql"; }
sqlite_list() { sqlite3 -readonly "$store" "$list_sql"; }
sqlite_one_row() { sqlite3 -readonly "$store" "$one_row_sql"; }
baseline_sqlite_query() { sqlite3 -readonly "$baseline_file" "$query_sql"; }
baseline_sqlite_list() { sqlite3 -readonly "$baseline_file" "$list_sql"; }
baseline_sqlite_one_row() { sqlite3 -readonly "$baseline_file" "$one_row_sql"; }
# The sqlite3 shell's own start-up, the floor a process that opens SQLite can reach.
sqlite_startup() { sqlite3 :memory: 'select 1'; }

for kind in common rare; do
    declare -n words="${kind}_words"
    query_words=("${words[@]}")
    query_sql="$(candidate_sql "${query_words[@]}")"
    passages=$(tamsel_search | grep -c '^### ' || true)
    echo "tamsel search ${query_words[*]} ($kind, $passages passages), in turn with"
    echo "  sqlite3 with its candidate query (5 ids): $(time_pair tamsel_search sqlite_query)"
    if [ -n "${BASELINE:-}" ]; then
        echo "  baseline tamsel, in turn with the same query: $(time_pair baseline_search baseline_sqlite_query)"
    fi
    unset -n words
done
echo "tamsel meetings --limit 1, in turn with"
echo "  sqlite3 sending its listing query:     $(time_pair tamsel_list sqlite_list)"
echo "  sqlite3 reading one meeting row:       $(time_pair tamsel_list sqlite_one_row)"
if [ -n "${BASELINE:-}" ]; then
    echo "baseline tamsel meetings --limit 1, in turn with"
    echo "  sqlite3 sending its listing query:     $(time_pair baseline_list baseline_sqlite_list)"
    echo "  sqlite3 reading one meeting row:       $(time_pair baseline_list baseline_sqlite_one_row)"
fi
echo "sqlite3 :memory: 'select 1' (start-up):  $(time_runs sqlite_startup)"
