"""The verdicts of generated runs, kept from one run to the next, so that a
long run stopped part way goes on where it stopped. One JSON object a line:
the file, the line before and after (as equivalents.py keys them), the test
that killed the mutant or null when it survived, and the commit it ran on.
A mutant killed earlier is not run again while its line stands as it did
and once in the file; a survivor always is, since tests may have come since.
"""
import json
import threading


class Journal:
    def __init__(self, path, commit):
        self.path, self.commit = path, commit
        self.lock = threading.Lock()
        self.seen = {}
        try:
            with open(path, encoding="utf-8") as f:
                for line in f:
                    try:
                        e = json.loads(line)
                    except ValueError:
                        continue  # empty, or cut short by a run stopped as it wrote
                    self.seen[(e["file"], e["before"], e["after"])] = e["killed by"]
        except FileNotFoundError:
            pass

    def killed(self, key):
        return bool(self.seen.get(key))

    def record(self, path, before, after, killer):
        entry = {"file": path, "before": before, "after": after, "killed by": killer, "commit": self.commit}
        with self.lock:
            self.seen[(path, before, after)] = killer
            # Written and flushed at once: a run stopped from outside keeps
            # every verdict it reached.
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")
