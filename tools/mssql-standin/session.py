"""One client connection: PRELOGIN/TLS/LOGIN7, then requests with their answers, and attention."""

import json
import os
import queue
import sqlite3
import sys
import threading
import traceback

import catalog
import tds
from errors import SqlError
from executor import BatchAbort, Disconnect, Executor
from locks import Cancelled
from procs import PROC_IDS
from sqlfuncs import LANGUAGE_NAMES, LANGUAGES
from udfs import Functions


class Output:
    """Collects a request's tokens and sends them in packets as they fill up."""

    def __init__(self, conn):
        self.conn = conn
        self.buf = bytearray()
        self.pending = None  # (status, count, token) of a DONE not yet known to be the last
        self.sent_any = False

    def _add(self, data):
        self._flush_done(more=True)
        self.buf += data
        if len(self.buf) >= 4 * self.conn.pio.packet_size:
            self.conn.send_partial(self)

    def _flush_done(self, more):
        if self.pending is not None:
            status, count, token = self.pending
            self.pending = None
            self.buf += tds.token_done(status | (tds.DONE_MORE if more else 0), count, token)

    def done(self, count=None, error=False, inproc=False):
        self._flush_done(more=True)
        s = self.conn.session
        status = (tds.DONE_ERROR if error else 0) | (tds.DONE_INXACT if s and s.trancount else 0)
        self.pending = (status, count, 0xFF if inproc else 0xFD)

    def error(self, e, line=1, proc=""):
        self._add(tds.token_message(e.number, e.state, e.severity, e.text, info=False, proc=proc, line=line))

    def info(self, number, state, severity, text, proc="", line=1):
        self._add(tds.token_message(number, state, severity, text, info=True, proc=proc, line=line))

    def result(self, cols, rows):
        self._add(tds.token_colmetadata(cols))
        for row in rows:
            self._add(tds.token_row(cols, row))

    def envchange_tran(self, how, descriptor):
        kind = {"begin": 8, "commit": 9, "rollback": 10}[how]
        new, old = (descriptor, b"") if how == "begin" else (b"", descriptor)
        self._add(tds.token_envchange(kind, new, old))

    def envchange_language(self, language):
        self._add(tds.token_envchange(2, language, ""))
        self.info(5703, 1, 0, "Changed language setting to %s." % language)

    def raw(self, data):
        self._add(data)

    def finish_batch(self):
        if self.pending is None:
            self.pending = (0, None, 0xFD)
        status, count, token = self.pending
        if token == 0xFF:
            token = 0xFD
        self.pending = (status, count, token)
        self._flush_done(more=False)

    def finish_rpc_call(self, status, outputs, last):
        self._flush_done(more=True)
        self.buf += tds.token_returnstatus(status)
        for n, (name, col, value) in enumerate(outputs):
            self.buf += tds.token_returnvalue(n, name, col, value)
        s = self.conn.session
        flags = (tds.DONE_INXACT if s.trancount else 0) | (0 if last else tds.DONE_MORE)
        if any(True for _ in ()):
            flags |= tds.DONE_ERROR
        self.buf += tds.token_done(flags, None, 0xFE)


class Session:
    """SQL Server session state; the executor and the built-in functions read and change it."""

    def __init__(self, server, conn, spid, login, database):
        self.server, self.connection, self.spid = server, conn, spid
        self.user, self.host, self.app = login["user"], login.get("host", ""), login.get("app", "")
        self.database = database
        self.language = server.language
        self.dateformat, self.datefirst = LANGUAGES[self.language.lower()][:2]
        self.lock_timeout = -1
        self.nocount = self.xact_abort = self.implicit_transactions = self.fmtonly = False
        self.trancount, self.tx_implicit, self.sqlite_tx, self.holds_write = 0, False, False, False
        self.savepoints, self.tran_name, self.descriptor = [], None, b"\x00" * 8
        self.identity = self.pending_error = self.trigger_identity = self.caught = None
        self.rowcount = self.last_error = 0
        self.errors = []
        self.prepared, self.next_handle = {}, 1
        self.out = None
        self.scope = None
        self.attached = set()
        self.codepage = server.codepage
        self.turkish = server.turkish
        self.conn = server.open_database(database)
        Functions(self).register(self.conn)
        self.executor = Executor(self)

    # used by the translator
    def has_var(self, name):
        return self.scope is not None and name in self.scope.vars

    def attach(self, db):
        name = self.server.canonical_db(db)
        if name is None:
            raise SqlError(911, text="Database '%s' does not exist. Make sure that the name is entered correctly." % db)
        if self.server.is_offline(name):
            raise SqlError(942, name)
        if name.lower() == self.database.lower():
            return "`main`"
        if name not in self.attached:
            self.conn.execute("ATTACH DATABASE ? AS `%s`" % name, (self.server.db_path(name),))
            self.attached.add(name)
        return "`%s`" % name

    def cancel_requested(self):
        return self.connection.cancel

    def scope_identity(self):
        return self.scope.identity if self.scope is not None else None

    def new_descriptor(self):
        self.descriptor = os.urandom(8)

    def prepare(self, decl, stmt):
        handle = self.next_handle
        self.next_handle += 1
        self.prepared[handle] = (decl, stmt)
        return handle

    def set_language(self, name):
        canonical = LANGUAGE_NAMES.get(name.strip().lower())
        if canonical is None:
            raise SqlError(2762, text="SET LANGUAGE failed because '%s' is not an official language name or a "
                                      "language alias on this SQL Server." % name)
        self.language = canonical
        self.dateformat, self.datefirst = LANGUAGES[canonical.lower()][:2]
        self.out.envchange_language(canonical)

    def use_database(self, name):
        canonical = self.server.canonical_db(name)
        if canonical is None:
            raise SqlError(911, text="Database '%s' does not exist. Make sure that the name is entered correctly." % name)
        if self.server.is_offline(canonical):
            raise SqlError(942, canonical)
        if self.trancount or self.sqlite_tx:
            raise SqlError(3906, text="USE is not allowed inside a transaction in the stand-in.")
        old = self.database
        self.conn.close()
        self.database = canonical
        self.conn = self.server.open_database(canonical)
        Functions(self).register(self.conn)
        self.attached = set()
        self.out.raw(tds.token_envchange(1, canonical, old))
        self.out.info(5701, 2, 0, "Changed database context to '%s'." % canonical)

    def col_length(self, table, column):
        from udfs import obj_name, type_length
        _obj, cols = catalog.table_columns(self.conn, obj_name(table))
        for c in cols or []:
            if c["name"].lower() == str(column).lower():
                return type_length(c["type"])
        return None

    def object_name(self, object_id):
        row = self.conn.execute("SELECT name FROM __standin_objects WHERE id = ? AND xtype NOT IN ('IX','ID')",
                                (object_id,)).fetchone()
        return row[0] if row else None

    def close(self):
        try:
            if self.sqlite_tx:
                self.conn.execute("ROLLBACK")
        except sqlite3.Error:
            pass
        self.server.locks.release_write(self)
        self.server.locks.release_owner(self)
        try:
            self.conn.close()
        except sqlite3.Error:
            pass


class Connection:
    def __init__(self, server, sock, spid):
        self.server, self.sock, self.spid = server, sock, spid
        self.transport = tds.Transport(sock)
        self.pio = tds.PacketIO(self.transport)
        self.session = None
        self.lock = threading.Lock()
        self.busy = self.cancel = False
        self.closed = False
        self.queue = queue.Queue()

    # ---------------------------------------------------------------- threads

    def run(self):
        worker = None
        try:
            if not self.login():
                return
            worker = threading.Thread(target=self.worker_loop, daemon=True)
            worker.start()
            while True:
                ptype, status, data = self.pio.read_message()
                if ptype == tds.PKT_ATTENTION:
                    self.on_attention()
                else:
                    self.queue.put((ptype, status, data))
        except (tds.ConnectionClosed, tds.ProtocolError, OSError, ValueError) as e:
            if not isinstance(e, (tds.ConnectionClosed, OSError)):
                print("standin: session %d: %s" % (self.spid, e), file=sys.stderr, flush=True)
        finally:
            self.queue.put(None)
            if worker is not None:
                worker.join(timeout=30)
            self.shutdown()

    def worker_loop(self):
        while True:
            item = self.queue.get()
            if item is None or self.closed:
                return
            try:
                self.handle(*item)
            except Disconnect:
                self.drop()
                return
            except (OSError, tds.ConnectionClosed):
                self.drop()
                return

    def on_attention(self):
        self.server.record({"session": self.spid, "kind": "attention"})
        with self.lock:
            if self.busy:
                self.cancel = True
                if self.session is not None:
                    self.session.conn.interrupt()
                return
        self.server.wait_thaw(self.spid)
        with self.lock:
            self.pio.send_message(tds.PKT_REPLY, tds.token_done(tds.DONE_ATTN))

    def drop(self):
        """Closes the socket without an answer (a server restart as the client sees it)."""
        self.closed = True
        try:
            self.sock.shutdown(2)
        except OSError:
            pass
        self.transport.close()

    def shutdown(self):
        self.closed = True
        if self.session is not None:
            self.session.close()
            self.session = None
        self.transport.close()
        self.server.forget(self.spid)

    # ---------------------------------------------------------------- sending

    def send_partial(self, out):
        size = self.pio.packet_size - 8
        whole = (len(out.buf) // size) * size
        if whole == len(out.buf):
            whole -= size
        if whole <= 0 or self.cancel:
            if self.cancel:
                out.buf = bytearray()
            return
        self.server.wait_thaw(self.spid)
        chunk, out.buf = bytes(out.buf[:whole]), out.buf[whole:]
        self.transport.send(self.pio.packets(tds.PKT_REPLY, chunk, last=False))
        out.sent_any = True

    def send_final(self, out):
        self.server.wait_thaw(self.spid)
        self.transport.send(self.pio.packets(tds.PKT_REPLY, bytes(out.buf), last=True))

    # ---------------------------------------------------------------- login

    def login(self):
        ptype, _status, data = self.pio.read_message()
        if ptype != tds.PKT_PRELOGIN:
            return False
        options = tds.parse_prelogin(data)
        client = options.get(1, b"\x02")[0] if options.get(1) else tds.ENCRYPT_NOT_SUP
        answer, result = tds.choose_encryption(self.server.encryption, client)
        self.pio.send_message(tds.PKT_REPLY, tds.build_prelogin(answer))
        if result == "close":
            return False
        if result in ("login", "all"):
            tls, incoming, outgoing = tds.tls_handshake(self.pio, self.server.ssl_context())
            self.transport.tls, self.transport.incoming, self.transport.outgoing = tls, incoming, outgoing
        ptype, _status, data = self.pio.read_message()
        if result == "login":
            self.transport.tls = None
        if ptype != tds.PKT_LOGIN7:
            return False
        login = tds.parse_login7(data)
        self.server.wait_thaw(self.spid)
        return self.finish_login(login)

    def finish_login(self, login):
        server = self.server
        requested = login.get("database") or "master"
        database = server.canonical_db(requested)
        error = None
        if server.logins.get(login["user"]) != login["password"]:
            error = [SqlError(18456, login["user"])]
        elif database is None or server.is_offline(database):
            error = [SqlError(4060, requested), SqlError(18456, login["user"])]
        self.server.record({"session": self.spid, "kind": "login", "sql": login["user"] + "@" + requested,
                            "error": error[0].number if error else None})
        if error:
            body = b"".join(tds.token_message(e.number, e.state, e.severity, e.text) for e in error)
            self.pio.send_message(tds.PKT_REPLY, body + tds.token_done(tds.DONE_ERROR))
            return False
        size = max(512, min(32767, login["packet_size"] or 4096))
        self.session = Session(server, self, self.spid, login, database)
        lang = self.session.language
        body = (tds.token_envchange(1, database, "master")
                + tds.token_message(5701, 2, 0, "Changed database context to '%s'." % database, info=True)
                + tds.token_envchange(7, server.collation_bytes, b"")
                + tds.token_envchange(2, lang, "")
                + tds.token_message(5703, 1, 0, "Changed language setting to %s." % lang, info=True)
                + tds.token_loginack()
                + tds.token_envchange(4, str(size), str(self.pio.packet_size))
                + tds.token_done(0))
        self.pio.send_message(tds.PKT_REPLY, body)
        self.pio.packet_size = size
        return True

    # ---------------------------------------------------------------- requests

    def handle(self, ptype, status, data):
        with self.lock:
            self.busy, self.cancel = True, False
        s = self.session
        out = Output(self)
        s.out = out
        s.errors = []
        entry = {"session": self.spid, "trancount_before": s.trancount}
        try:
            if status & (tds.STATUS_RESETCONN | tds.STATUS_RESETCONN_SKIPTRAN):
                self.reset(out, keep_tran=bool(status & tds.STATUS_RESETCONN_SKIPTRAN))
            if ptype == tds.PKT_BATCH:
                self.batch(data, entry)
            elif ptype == tds.PKT_RPC:
                self.rpc(data, entry)
            elif ptype == tds.PKT_TM:
                self.tm(data, entry)
            else:
                raise tds.ProtocolError("unexpected packet type %d" % ptype)
        except Cancelled:
            self.cancel = True
        except Disconnect:
            self._record(entry)
            raise
        except (tds.ProtocolError, Exception) as e:  # never leave the client without an answer
            if isinstance(e, (OSError, tds.ConnectionClosed)):
                raise
            traceback.print_exc()
            err = SqlError(8180, text="Statement(s) could not be prepared.")
            out.pending = None
            out.error(err)
            s.errors.append(err.number)
            out.done(error=True)
        self._record(entry)
        with self.lock:
            if self.cancel:
                out.buf = bytearray(tds.token_done(tds.DONE_ATTN))
                self.send_final(out)
            else:
                self.send_final(out)
            self.busy = self.cancel = False

    def _record(self, entry):
        s = self.session
        entry["trancount_after"] = s.trancount if s else None
        entry["error"] = s.errors[0] if s and s.errors else None
        self.server.record(entry)

    def reset(self, out, keep_tran):
        s = self.session
        if not keep_tran:
            s.executor.rollback_all()
        self.server.locks.release_owner(s, "session")
        s.nocount = s.xact_abort = s.implicit_transactions = s.fmtonly = False
        s.lock_timeout = -1
        s.language = self.server.language
        s.dateformat, s.datefirst = LANGUAGES[s.language.lower()][:2]
        s.prepared = {}
        out.raw(tds.token_envchange(18, b"", b""))

    def batch(self, data, entry):
        s = self.session
        descriptor, sql = tds.parse_batch(data)
        entry.update({"kind": "batch", "proc": None, "sql": sql, "params": []})
        try:
            s.executor.run_batch(sql)
        except BatchAbort:
            pass
        s.out.finish_batch()

    def rpc(self, data, entry):
        s = self.session
        _descriptor, calls = tds.parse_rpc(data)
        entry.update({"kind": "rpc", "calls": []})
        for n, call in enumerate(calls):
            name = call["proc"] or PROC_IDS.get(call["procid"], "proc#%s" % call["procid"])
            self.describe_call(entry, name, call)
            status, outputs = 0, []
            try:
                args = [{"name": p["name"].lower() or None, "value": _pyval(p["value"]), "output": p["output"],
                         "type": p["type"]} for p in call["params"]]
                status, values = s.executor.call_proc(name, args, None)
                outputs = self.output_values(call, values)
            except SqlError as e:
                s.out.error(e, 1, proc=name if not name.startswith("sp_") else "")
                s.errors.append(e.number)
                status = None
            except BatchAbort:
                status = None
            s.out.finish_rpc_call(0 if status is None else status, outputs, last=n == len(calls) - 1)

    def describe_call(self, entry, name, call):
        params = call["params"]
        sql, shown = None, []
        lname = name.lower()
        if lname in ("sp_executesql",) and params:
            sql = params[0]["value"]
        elif lname in ("sp_prepexec", "sp_prepare") and len(params) >= 3:
            sql = params[2]["value"]
        elif lname == "sp_execute" and params:
            sql = (self.session.prepared.get(params[0]["value"]) or (None, None))[1]
        for p in params:
            shown.append({"name": p["name"], "type": p["type"], "value": _jsonable(p["value"])})
        entry["calls"].append({"proc": name, "sql": sql})
        entry.setdefault("proc", name)
        entry.setdefault("sql", sql)
        entry.setdefault("params", shown)

    def output_values(self, call, values):
        from executor import choose_col
        outputs = []
        for p in call["params"]:
            if not p["output"]:
                continue
            key = p["name"].lower()
            if key not in values:
                continue
            value = values[key]
            hint = p["type"] if key != "@handle" else "int"
            col = choose_col(p["name"], [value], hint, self.server.collation_bytes)
            outputs.append((p["name"], col, _outval(value, col)))
        return outputs

    def tm(self, data, entry):
        s = self.session
        req = tds.parse_tm(data)
        names = {5: "TM_BEGIN_XACT", 7: "TM_COMMIT_XACT", 8: "TM_ROLLBACK_XACT", 9: "TM_SAVE_XACT"}
        entry.update({"kind": "tm", "proc": names.get(req["request"], str(req["request"])), "sql": None,
                      "params": []})
        ex = s.executor
        try:
            if req["request"] == 5:
                ex.begin_tran()
            elif req["request"] == 7:
                if s.trancount == 0:
                    raise SqlError(3902)
                ex.commit_all()
            elif req["request"] == 8:
                if s.trancount == 0:
                    raise SqlError(3903)
                ex.rollback_all()
            elif req["request"] == 9:
                ex.ensure_write()
            if req["request"] in (7, 8) and req["begin_new"]:
                ex.begin_tran()
        except SqlError as e:
            s.out.error(e, 1)
            s.errors.append(e.number)
        s.out.finish_batch()


def _pyval(v):
    from executor import py_value
    return py_value(v)


def _outval(value, col):
    if col.kind == "datetime" and isinstance(value, str):
        from sqlfuncs import dt_parse
        return dt_parse(value)
    return value


def _jsonable(v):
    if isinstance(v, bytes):
        return v.hex()
    if v is None or isinstance(v, (int, float, str)):
        return v
    return str(v)
