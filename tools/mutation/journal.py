"""The verdicts of generated runs, kept from one run to the next, so that a
long run stopped part way goes on where it stopped. One JSON object a line:
the file, the place of the line where it stands more than once in the file
("in", as identity.py writes it; left out otherwise), the line before and
after (as identity.describe gives them), the test that killed the mutant or
null when it survived, "does not build": true for a mutant the compiler
refused, and the commit it ran on. A mutant killed earlier, or refused, is
not run again while its line stands as it did and the verdict's place picks
it out; a survivor always is, since tests may have come since.
"""
import json
import threading

import identity

NOT_SEEN = object()
# The verdict of a mutant that did not build: no test judged it.
DOES_NOT_BUILD = object()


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
                    verdict = DOES_NOT_BUILD if e.get("does not build") else e["killed by"]
                    self.seen.setdefault(key, []).append((e.get("in"), verdict))
        except FileNotFoundError:
            pass

    def verdict(self, path, place, before, after):
        """The latest verdict whose place picks out this line: the test that
        killed it, None for a survivor, DOES_NOT_BUILD, or NOT_SEEN."""
        found = NOT_SEEN
        for where, killer in self.seen.get((path, before, after), []):
            if identity.holds(where, place):
                found = killer
        return found

    def record(self, path, place, before, after, killer):
        entry = {"file": path}
        named = place.named()
        if named:
            entry["in"] = named
        entry.update({"before": before, "after": after, "killed by": None if killer is DOES_NOT_BUILD else killer})
        if killer is DOES_NOT_BUILD:
            entry["does not build"] = True
        entry["commit"] = self.commit
        with self.lock:
            self.seen.setdefault((path, before, after), []).append((named, killer))
            # Written and flushed at once: a run stopped from outside keeps
            # every verdict it reached.
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")
