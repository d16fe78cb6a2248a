"""Locks between sessions: each database's write lock and application locks, with deadlock detection.

SQLite locks a whole database, so the write lock stands for every row and page lock a
SQL Server transaction would hold: a writer blocks other writers, and readers that do
not say NOLOCK, until it commits or rolls back.
"""

import threading
import time

from errors import SqlError

MODES = ["Shared", "Update", "IntentShared", "IntentExclusive", "Exclusive"]
# sp_getapplock's compatibility: requested mode -> modes held by others it can share with.
COMPATIBLE = {
    "Shared": {"Shared", "Update", "IntentShared"},
    "Update": {"Shared", "IntentShared"},
    "IntentShared": {"Shared", "Update", "IntentShared", "IntentExclusive"},
    "IntentExclusive": {"IntentShared", "IntentExclusive"},
    "Exclusive": set(),
}
STRENGTH = {"IntentShared": 1, "Shared": 2, "Update": 3, "IntentExclusive": 3, "Exclusive": 5}


class Cancelled(Exception):
    """An attention arrived while the request waited."""


class Deadlock(Exception):
    pass


class LockManager:
    def __init__(self):
        self.cond = threading.Condition()
        self.writers = {}   # database -> session id
        self.applocks = {}  # (database, resource) -> {(session id, owner): [mode, count]}
        self.waiting = {}   # session id -> set of session ids it waits for

    # ---------------------------------------------------------------- waiting

    def _wait(self, session, blockers_fn, timeout_ms):
        """Waits until blockers_fn() is empty; raises on time-out, attention or deadlock."""
        deadline = None if timeout_ms is None or timeout_ms < 0 else time.monotonic() + timeout_ms / 1000
        waited = False
        try:
            while True:
                blockers = blockers_fn()
                if not blockers:
                    return waited
                if deadline is not None and time.monotonic() >= deadline:
                    raise TimeoutError()
                if session.cancel_requested():
                    raise Cancelled()
                self.waiting[session.spid] = blockers
                if self._cycle(session.spid):
                    raise Deadlock()
                waited = True
                left = 0.05 if deadline is None else max(0.0, min(0.05, deadline - time.monotonic()))
                self.cond.wait(left)
        finally:
            self.waiting.pop(session.spid, None)

    def _cycle(self, start):
        seen, stack = set(), list(self.waiting.get(start, ()))
        while stack:
            s = stack.pop()
            if s == start:
                return True
            if s in seen:
                continue
            seen.add(s)
            stack.extend(self.waiting.get(s, ()))
        return False

    # ---------------------------------------------------------------- database write lock

    def _wait_for_writer(self, session, database, timeout_ms):
        # Called with self.cond held: 1222 on the session's lock time-out, 1205 on a cycle.
        try:
            self._wait(session, lambda: self._other_writer(session, database), timeout_ms)
        except TimeoutError:
            raise SqlError(1222)
        except Deadlock:
            raise SqlError(1205, session.spid)

    def acquire_write(self, session, database, timeout_ms):
        with self.cond:
            self._wait_for_writer(session, database, timeout_ms)
            self.writers[database] = session.spid

    def wait_readable(self, session, database, timeout_ms):
        with self.cond:
            self._wait_for_writer(session, database, timeout_ms)

    def _other_writer(self, session, database):
        owner = self.writers.get(database)
        return {owner} if owner is not None and owner != session.spid else set()

    def release_write(self, session):
        with self.cond:
            for db in [d for d, s in self.writers.items() if s == session.spid]:
                del self.writers[db]
            self.cond.notify_all()

    # ---------------------------------------------------------------- application locks

    def _applock_blockers(self, key, spid, mode):
        held = self.applocks.get(key, {})
        return {s for (s, _owner), (m, _n) in held.items() if s != spid and m not in COMPATIBLE[mode]}

    def get_applock(self, session, database, resource, mode, owner, timeout_ms):
        """sp_getapplock's result: 0, 1, -1, -2 or -3."""
        key = (database, resource)
        with self.cond:
            try:
                waited = self._wait(session, lambda: self._applock_blockers(key, session.spid, mode), timeout_ms)
            except TimeoutError:
                return -1
            except Cancelled:
                return -2
            except Deadlock:
                return -3
            held = self.applocks.setdefault(key, {})
            entry = held.get((session.spid, owner))
            if entry is None:
                held[(session.spid, owner)] = [mode, 1]
            else:
                entry[1] += 1
                if STRENGTH[mode] > STRENGTH[entry[0]]:
                    entry[0] = mode
            return 1 if waited else 0

    def release_applock(self, session, database, resource, owner):
        key = (database, resource)
        with self.cond:
            held = self.applocks.get(key, {})
            entry = held.get((session.spid, owner))
            if entry is None:
                return False
            entry[1] -= 1
            if entry[1] == 0:
                del held[(session.spid, owner)]
                if not held:
                    del self.applocks[key]
            self.cond.notify_all()
            return True

    def applock_mode(self, session, database, resource, owner):
        entry = self.applocks.get((database, resource), {}).get((session.spid, owner))
        return entry[0] if entry else "NoLock"

    def applock_test(self, session, database, resource, mode, owner):
        with self.cond:
            return 0 if self._applock_blockers((database, resource), session.spid, mode) else 1

    def release_owner(self, session, owner=None):
        """Drops a session's application locks (those of one owner kind, or all)."""
        with self.cond:
            for key in list(self.applocks):
                held = self.applocks[key]
                for k in [k for k in held if k[0] == session.spid and (owner is None or k[1] == owner)]:
                    del held[k]
                if not held:
                    del self.applocks[key]
            self.cond.notify_all()
