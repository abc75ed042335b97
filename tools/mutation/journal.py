"""The verdicts of generated runs, kept from one run to the next, so that a
long run stopped part way goes on where it stopped. One JSON object a line:
the file, the place of the line where it stands more than once in the file
("in", as identity.py writes it; left out otherwise), the line before and
after (as identity.describe gives them), the test that killed the mutant or
null when it survived, and the commit it ran on. A mutant killed earlier is
not run again while its line stands as it did and the verdict's place picks
it out; a survivor always is, since tests may have come since.
"""
import json
import threading

import identity

NOT_SEEN = object()


class Journal:
    def __init__(self, path, commit):
        self.path, self.commit = path, commit
        self.lock = threading.Lock()
        self.seen = {}  # (file, before, after) -> [(place, killed by)], oldest first
        try:
            with open(path, encoding="utf-8") as f:
                for line in f:
                    try:
                        e = json.loads(line)
                    except ValueError:
                        continue  # empty, or cut short by a run stopped as it wrote
                    key = (e["file"], e["before"], e["after"])
                    self.seen.setdefault(key, []).append((e.get("in"), e["killed by"]))
        except FileNotFoundError:
            pass

    def verdict(self, path, place, before, after):
        """The latest verdict whose place picks out this line: the test that
        killed it, None for a survivor, or NOT_SEEN."""
        found = NOT_SEEN
        for where, killer in self.seen.get((path, before, after), []):
            if identity.holds(where, place):
                found = killer
        return found

    def killed(self, path, place, before, after):
        v = self.verdict(path, place, before, after)
        return v is not NOT_SEEN and bool(v)

    def record(self, path, place, before, after, killer):
        entry = {"file": path}
        named = place.named()
        if named:
            entry["in"] = named
        entry.update({"before": before, "after": after, "killed by": killer, "commit": self.commit})
        with self.lock:
            self.seen.setdefault((path, before, after), []).append((named, killer))
            # Written and flushed at once: a run stopped from outside keeps
            # every verdict it reached.
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")
