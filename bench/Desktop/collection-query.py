#!/usr/bin/python3
# collection-query: AT-SPI's one-request way to the focused element, the Collection query, against one
# application of the session's accessibility bus, in a process of its own (libatspi allows one thread of
# one process to use it).
#   collection-query.py APPLICATION-NAME COUNT
# Prints each query's time in microseconds, one a line, as it goes; "refused" when the application offers
# no Collection interface.
import sys
import warnings
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# This libatspi knows the interface by its older name only.
warnings.filterwarnings("ignore", category=DeprecationWarning)

name, count = sys.argv[1], int(sys.argv[2])
desktop = Atspi.get_desktop(0)
applications = [desktop.get_child_at_index(index) for index in range(desktop.get_child_count())]
application = next((a for a in applications if a is not None and a.get_name() == name), None)
collection = application.get_collection_iface() if application is not None else None
if collection is None:
    print("refused", flush=True)
    sys.exit(1)
focused = Atspi.StateSet.new([Atspi.StateType.FOCUSED])
rule = Atspi.MatchRule.new(focused, Atspi.CollectionMatchType.ALL, {}, Atspi.CollectionMatchType.NONE, [],
                           Atspi.CollectionMatchType.NONE, [], Atspi.CollectionMatchType.NONE, False)
for _ in range(count):
    start = time.perf_counter()
    collection.get_matches(rule, Atspi.CollectionSortOrder.CANONICAL, 1, True)
    print(int((time.perf_counter() - start) * 1e6), flush=True)
