#!/usr/bin/env bash
# Times `tamsel search` as a whole process (start-up, read-only opening, retrieval,
# formatting) on the generated 2,000-meeting store, in turn with the same full-text query
# run by the sqlite3 shell on the same file, and the start-up of both programs.
#
#     bench/tamsel/search-vs-sqlite.sh [runs]     (default 20)
#
# Uses the "default" build tree; BUILD_DIR overrides it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/default}"
runs="${1:-20}"
query_words=(budget review)
match='budget* OR review*'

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

# The candidate query of the tool's search, as it reaches SQLite.
sql="SELECT meeting.id AS id, min(search_index.rank) AS best FROM search_index
     JOIN meeting ON meeting.id = search_index.ref_id
     WHERE search_index MATCH '$match' AND search_index.kind = 'meeting' AND meeting.state = 'ready'
     GROUP BY meeting.id ORDER BY best LIMIT 5;"

# time_runs and time_pair, over $runs runs.
source "$root/bench/tamsel/timing.sh"

tamsel_search() { XDG_DATA_HOME="$work/data" "$build/tamsel/tamsel" search "${query_words[@]}"; }
# Start-up and read-only opening alone, for scale.
tamsel_list() { XDG_DATA_HOME="$work/data" "$build/tamsel/tamsel" meetings --limit 1; }
sqlite_query() { sqlite3 -readonly "$store" "$sql"; }
# The sqlite3 shell's own start-up, the floor a process that opens SQLite can reach.
sqlite_startup() { sqlite3 :memory: 'select 1'; }

passages=$(tamsel_search | grep -c '^### ' || true)
echo "tamsel search ${query_words[*]} ($passages passages), in turn with"
echo "  sqlite3 MATCH '$match' (5 ids): $(time_pair tamsel_search sqlite_query)"
echo "tamsel meetings --limit 1 (start-up):    $(time_runs tamsel_list)"
echo "sqlite3 :memory: 'select 1' (start-up):  $(time_runs sqlite_startup)"
