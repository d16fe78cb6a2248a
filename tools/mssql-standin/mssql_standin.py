#!/usr/bin/python3
"""SQL Server stand-in for tests: TDS 7.4 on 127.0.0.1, T-SQL executed against SQLite.

Prints "PORT <n>" once listening; serves until SIGTERM or SIGINT.
"""

import argparse
import json
import os
import signal
import socket
import sqlite3
import ssl
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import catalog  # noqa: E402
import tds  # noqa: E402
from errors import MESSAGES, SqlError  # noqa: E402
from sqlfuncs import LANGUAGE_NAMES  # noqa: E402
from locks import LockManager  # noqa: E402
from session import Connection  # noqa: E402


class Faults:
    """Failures and disconnects the tests ask for through standin_fail and standin_disconnect."""

    def __init__(self):
        self.lock = threading.Lock()
        self.fails = []        # [caller spid, match, error, remaining]
        self.disconnects = []  # [caller spid, match, after]

    def add_fail(self, caller, match, error, times):
        with self.lock:
            self.fails.append([caller, match.lower(), error, times])

    def add_disconnect(self, caller, match, after):
        with self.lock:
            self.disconnects.append([caller, match.lower(), after])

    def before_statement(self, session, text):
        low = text.lower()
        with self.lock:
            for f in self.fails:
                if f[0] != session.spid and f[3] > 0 and f[1] in low:
                    f[3] -= 1
                    self.fails = [x for x in self.fails if x[3] > 0]
                    return ("fail", injected_error(f[2], session))
            for d in self.disconnects:
                if d[0] != session.spid and d[1] in low:
                    self.disconnects.remove(d)
                    if not d[2]:
                        from executor import Disconnect
                        raise Disconnect()
                    return ("disconnect",)
        return None


def injected_error(number, session):
    if number == 1205:
        return SqlError(1205, session.spid)
    if number in MESSAGES and "%" not in MESSAGES[number][2]:
        return SqlError(number)
    return SqlError(number, text="Error %d raised by standin_fail." % number, effect="statement")


STOP_SIGNALS = {signal.SIGTERM, signal.SIGINT}


class Server:
    def __init__(self, args):
        self.dir = os.path.abspath(args.dir)
        os.makedirs(self.dir, exist_ok=True)
        self.databases = ["master"] + [d for d in (args.database or ["OTEL"]) if d.lower() != "master"]
        self.logins = dict(l.split(":", 1) for l in (args.login or ["sa:Gizli99"]))
        self.collation = args.collation
        self.collation_bytes, self.codepage = tds.COLLATIONS[args.collation]
        self.turkish = args.collation.startswith("Turkish")
        self.language = LANGUAGE_NAMES[args.language.lower()]
        self.encryption = args.encryption
        self.record_path = args.record
        self.record_lock = threading.Lock()
        self.locks = LockManager()
        self.faults = Faults()
        self.offline = set()
        self.frozen_until, self.freeze_caller = 0.0, None
        self.connections = {}
        self.conn_lock = threading.Lock()
        self.next_spid = 51
        self._ssl = None
        for db in self.databases:
            c = self.open_database(db)
            c.close()

    # ---------------------------------------------------------------- databases

    def canonical_db(self, name):
        for d in self.databases:
            if d.lower() == str(name).lower():
                return d
        return None

    def db_path(self, name):
        return os.path.join(self.dir, name + ".sqlite")

    def db_name(self, db_id):
        try:
            return self.databases[int(db_id) - 1]
        except (ValueError, IndexError):
            return None

    def db_id(self, name):
        c = self.canonical_db(name)
        return None if c is None else self.databases.index(c) + 1

    def is_offline(self, name):
        return str(name).lower() in self.offline

    def open_database(self, name):
        conn = sqlite3.connect(self.db_path(name), timeout=10, isolation_level=None, check_same_thread=False)
        conn.execute("PRAGMA journal_mode=WAL")
        conn.execute("PRAGMA trusted_schema=ON")
        from udfs import Functions
        probe = _ProbeSession(self, name)
        Functions(probe).register(conn)
        if not conn.execute("SELECT 1 FROM sqlite_master WHERE name = '__standin_meta'").fetchone() or \
                conn.execute("SELECT value FROM __standin_meta WHERE key = 'catalog'").fetchone() != (catalog.CATALOG_VERSION,):
            conn.execute("BEGIN IMMEDIATE")
            catalog.init_database(conn)
            conn.execute("COMMIT")
        return conn

    # ---------------------------------------------------------------- sessions

    def serve(self, port):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", port))
        listener.listen(64)
        print("PORT %d" % listener.getsockname()[1], flush=True)
        while True:
            sock, _addr = listener.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.conn_lock:
                spid = self.next_spid
                self.next_spid += 1
                conn = Connection(self, sock, spid)
                self.connections[spid] = conn
            # The stop signals reach the main thread only: one delivered to a
            # session thread would leave accept() waiting and the process running.
            mask = signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
            try:
                threading.Thread(target=conn.run, daemon=True).start()
            finally:
                signal.pthread_sigmask(signal.SIG_SETMASK, mask)

    def forget(self, spid):
        with self.conn_lock:
            self.connections.pop(spid, None)

    def drop_sessions(self, except_spid=None, database=None):
        with self.conn_lock:
            victims = [c for s, c in self.connections.items() if s != except_spid and (
                database is None or (c.session is not None and c.session.database.lower() == database.lower()))]
        for c in victims:
            c.drop()

    def set_offline(self, db, on, caller):
        name = self.canonical_db(db)
        if name is None:
            raise SqlError(911, text="Database '%s' does not exist. Make sure that the name is entered correctly." % db)
        if on:
            self.offline.add(name.lower())
            # ALTER DATABASE ... SET OFFLINE WITH ROLLBACK IMMEDIATE ends the sessions using it.
            self.drop_sessions(except_spid=caller, database=name)
        else:
            self.offline.discard(name.lower())

    def freeze(self, seconds, caller):
        self.freeze_caller = caller
        self.frozen_until = time.monotonic() + seconds

    def wait_thaw(self, spid):
        while spid != self.freeze_caller and time.monotonic() < self.frozen_until:
            time.sleep(min(0.1, max(0.0, self.frozen_until - time.monotonic())))

    def version_text(self):
        return ("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64) \n\tSep 24 2019 13:48:23 \n\t"
                "Copyright (C) 2019 Microsoft Corporation\n\tDeveloper Edition (64-bit) on Linux (Telvora stand-in)")

    # ---------------------------------------------------------------- TLS and record

    def ssl_context(self):
        if self._ssl is None:
            cert, key = os.path.join(self.dir, "standin-cert.pem"), os.path.join(self.dir, "standin-key.pem")
            if not os.path.exists(cert):
                subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                "-out", cert, "-days", "3650", "-subj", "/CN=localhost"],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.maximum_version = ssl.TLSVersion.TLSv1_2
            ctx.options |= ssl.OP_NO_TICKET
            ctx.load_cert_chain(cert, key)
            self._ssl = ctx
        return self._ssl

    def record(self, entry):
        if not self.record_path:
            return
        entry = {k: entry.get(k) for k in ("session", "kind", "proc", "sql", "params", "trancount_before",
                                           "trancount_after", "error", "calls") if k in entry or k != "calls"}
        with self.record_lock, open(self.record_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")


class _ProbeSession:
    """Settings the schema's functions read while a database is first set up."""

    def __init__(self, server, database):
        self.server, self.database = server, database
        self.dateformat, self.datefirst, self.codepage = "mdy", 7, server.codepage
        self.turkish, self.user, self.host, self.app = server.turkish, "sa", "", ""
        self.trancount, self.caught, self.pending_error, self.scope = 0, None, None, None

    def scope_identity(self):
        return None


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--dir", required=True)
    p.add_argument("--database", action="append")
    p.add_argument("--login", action="append")
    p.add_argument("--collation", default="SQL_Latin1_General_CP1_CI_AS", choices=sorted(tds.COLLATIONS))
    p.add_argument("--language", default="us_english", choices=["us_english", "Turkish", "British"])
    p.add_argument("--encryption", default="off", choices=["off", "on", "required"])
    p.add_argument("--record")
    args = p.parse_args(argv)
    server = Server(args)
    server.ssl_context()  # made at start: even with encryption off the login itself is encrypted
    for sig in STOP_SIGNALS:
        signal.signal(sig, lambda *_: os._exit(0))
    server.serve(args.port)


if __name__ == "__main__":
    main()
