#!/usr/bin/python3
"""Checks the stand-in through FreeTDS's ODBC driver, as Telvora reaches SQL Server.

Needs Debian's tdsodbc (registered as "FreeTDS") and python3-pyodbc. Run: python3 selftest.py
"""

import datetime
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

import pyodbc

HERE = os.path.dirname(os.path.abspath(__file__))


class StandIn:
    def __init__(self, *args):
        self.dir = tempfile.mkdtemp(prefix="standin-")
        self.record = os.path.join(self.dir, "record.jsonl")
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "mssql_standin.py"), "--port", "0",
                                      "--dir", self.dir, "--record", self.record, *args],
                                     stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline().split()[1])

    def connect(self, autocommit=True, database="OTEL", password="Gizli99", extra=""):
        cs = ("Driver=FreeTDS;Server=127.0.0.1;Port=%d;Database=%s;UID=sa;PWD=%s;TDS_Version=7.4;"
              "ClientCharset=UTF-8;%s" % (self.port, database, password, extra))
        return pyodbc.connect(cs, autocommit=autocommit, timeout=10)

    def records(self):
        with open(self.record, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def stop(self):
        # A stand-in that does not end on SIGTERM is killed: left running, it
        # would hold the test runner's output open and stall the whole run.
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            print("warning: the stand-in did not end on SIGTERM within 10 s; killed",
                  file=sys.stderr)
        finally:
            self.proc.stdout.close()


def rows(conn, sql, *params):
    cur = conn.cursor()
    cur.execute(sql, *params)
    out = []
    while True:
        if cur.description:
            out.extend(tuple(r) for r in cur.fetchall())
        if not cur.nextset():
            return out


def error_number(exc):
    text = str(exc)
    return int(text.rsplit("(", 2)[-2].split(")")[0]) if "(" in text else None


class Base(unittest.TestCase):
    args = ()

    @classmethod
    def setUpClass(cls):
        cls.server = StandIn(*cls.args)
        cls.addClassCleanup(cls.server.stop)
        cls.db = cls.server.connect()
        cls.addClassCleanup(cls.db.close)

    def assertError(self, number, conn, sql, *params):
        with self.assertRaises(pyodbc.Error) as cm:
            rows(conn, sql, *params)
        self.assertIn("(%d)" % number, str(cm.exception))


class Schema(Base):
    """Telvora's SQL Server statements, run twice as its schema step does."""

    def test_telvora_schema_statements_run_and_repeat(self):
        with open(os.path.join(HERE, "..", "..", "src", "store", "SqlDialect.cpp"), encoding="utf-8") as f:
            src = f.read()
        import re

        def raw(name):
            return re.search(r"const char16_t " + name + r'\[\] =\s*uR"\((.*?)\)";', src, re.S).group(1)
        rows(self.db, raw("kMssqlJobsTable"))
        rows(self.db, raw("kMssqlSmsTable"))
        for _ in range(2):
            rows(self.db, raw("kMssqlDeliveryLedger"))
            for ix, cols in (("IX_SMS_DURUM", "DURUM"), ("IX_SMS_DURUM_GTARIH", "DURUM, GTARIH")):
                rows(self.db, "IF NOT EXISTS (SELECT name FROM sys.indexes WHERE name = N'%s' AND object_id = "
                              "OBJECT_ID(N'SMS')) CREATE INDEX [%s] ON SMS (%s)" % (ix, ix, cols))
            rows(self.db, "IF NOT EXISTS (SELECT name FROM sysobjects WHERE name = N'DF_SMS_GTARIH') ALTER TABLE "
                          "[dbo].[SMS] ADD CONSTRAINT [DF_SMS_GTARIH] DEFAULT (getdate()) FOR [GTARIH]")
            rows(self.db, "IF NOT EXISTS (SELECT name FROM syscolumns WHERE id = OBJECT_ID(N'SMS') AND name = "
                          "N'KULLANICI2') ALTER TABLE SMS ADD KULLANICI2 nvarchar(50)")
        self.assertError(2714, self.db, raw("kMssqlSmsTable"))
        self.assertError(1781, self.db, "ALTER TABLE SMS ADD CONSTRAINT DF_OTHER DEFAULT (getdate()) FOR GTARIH")
        rows(self.db, "INSERT INTO SMS (TEL, MESAJ, DURUM, SMSTUR) VALUES (N'5321112233', N'ş', 0, N'X')")
        got = rows(self.db, "SELECT GTARIH FROM SMS WHERE GTARIH > GETDATE()-1")
        self.assertIsInstance(got[0][0], datetime.datetime)
        self.assertEqual(rows(self.db, "SELECT OBJECT_ID(N'[dbo].[SMS]', N'U') - OBJECT_ID('SMS')"), [(0,)])
        self.assertEqual(rows(self.db, "SELECT OBJECT_ID(N'SMS', N'V')"), [(None,)])


class Errors(Base):
    CASES = [  # sql, number
        ("SELECT * FROM NOSUCH", 208),
        ("SELECT NOSUCHCOL FROM E", 207),
        ("SELECT FROM WHERE", 156),
        ("SELECT CONVERT(int, 'abc')", 245),
        ("SELECT CONVERT(datetime, '2024-13-45')", 242),
        ("INSERT INTO E (K, T) VALUES (1, N'01234567890')", 2628),
        ("INSERT INTO E (K) VALUES (NULL)", 515),
        ("COMMIT", 3902),
    ]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        rows(cls.db, "CREATE TABLE E (K int NOT NULL CONSTRAINT PK_E PRIMARY KEY, T nvarchar(10))")

    def test_errors_carry_sql_server_numbers(self):
        for sql, number in self.CASES:
            with self.subTest(sql=sql):
                self.assertError(number, self.db, sql)

    def test_duplicate_key_names_constraint_and_value(self):
        rows(self.db, "INSERT INTO E (K) VALUES (7)")
        with self.assertRaises(pyodbc.Error) as cm:
            rows(self.db, "INSERT INTO E (K) VALUES (7)")
        self.assertIn("Violation of PRIMARY KEY constraint 'PK_E'. Cannot insert duplicate key in object "
                      "'dbo.E'. The duplicate key value is (7).", str(cm.exception))

    def test_statement_error_continues_batch_but_conversion_error_aborts_it(self):
        rows(self.db, "CREATE TABLE B (X int)")
        for sql in ("INSERT INTO B VALUES (1); INSERT INTO NOSUCH VALUES (1); INSERT INTO B VALUES (2)",
                    "INSERT INTO B VALUES (3); SELECT CONVERT(int, 'x'); INSERT INTO B VALUES (4)",
                    "INSERT INTO E (K) VALUES (100); INSERT INTO E (K) VALUES (100); INSERT INTO B VALUES (5)"):
            try:
                rows(self.db, sql)
            except pyodbc.Error:
                pass
        self.assertEqual(rows(self.db, "SELECT X FROM B ORDER BY X"), [(1,), (3,), (5,)])


class Transactions(Base):
    def test_rpc_changing_trancount_gets_266_and_keeps_transaction(self):
        self.assertError(266, self.db, "EXEC sp_executesql N'BEGIN TRANSACTION'")
        self.assertEqual(rows(self.db, "SELECT @@TRANCOUNT"), [(1,)])
        rows(self.db, "ROLLBACK")
        rpc = [r for r in self.server.records() if r["kind"] == "rpc"]
        cur = self.db.cursor()
        with self.assertRaises(pyodbc.Error) as cm:
            cur.execute("DECLARE @x int = ?; BEGIN TRANSACTION", 1)  # parameters make it an RPC
        self.assertIn("(266)", str(cm.exception))
        rows(self.db, "IF @@TRANCOUNT > 0 ROLLBACK")
        rpc = [r for r in self.server.records() if r["kind"] == "rpc"]
        self.assertEqual((rpc[-1]["trancount_before"], rpc[-1]["trancount_after"], rpc[-1]["error"]), (0, 1, 266))

    def test_autocommit_off_uses_transaction_manager_requests(self):
        c = self.server.connect(autocommit=False)
        rows(c, "CREATE TABLE AC (X int)")
        c.commit()
        rows(c, "INSERT INTO AC VALUES (?)", 1)
        c.rollback()
        self.assertEqual(rows(self.db, "SELECT COUNT(*) FROM AC"), [(0,)])
        kinds = {r["proc"] for r in self.server.records() if r["kind"] == "tm"}
        self.assertTrue({"TM_BEGIN_XACT", "TM_COMMIT_XACT", "TM_ROLLBACK_XACT"} <= kinds)
        c.close()

    def test_savepoint_rollback_keeps_outer_work(self):
        rows(self.db, "CREATE TABLE SP (X int)")
        rows(self.db, "BEGIN TRANSACTION; INSERT INTO SP VALUES (1); SAVE TRANSACTION LOGROW; "
                      "INSERT INTO SP VALUES (2); ROLLBACK TRANSACTION LOGROW; COMMIT TRANSACTION")
        self.assertEqual(rows(self.db, "SELECT X FROM SP"), [(1,)])

    def test_set_options_in_rpc_revert_but_last_in_batch(self):
        cur = self.db.cursor()
        cur.execute("SET LOCK_TIMEOUT 1234; SELECT @@LOCK_TIMEOUT, ?", 1).fetchall()
        self.assertEqual(rows(self.db, "SELECT @@LOCK_TIMEOUT"), [(-1,)])
        rows(self.db, "SET LOCK_TIMEOUT 1234")
        self.assertEqual(rows(self.db, "SELECT @@LOCK_TIMEOUT"), [(1234,)])
        rows(self.db, "SET LOCK_TIMEOUT -1")

    def test_writer_blocks_other_writer_until_lock_timeout(self):
        rows(self.db, "CREATE TABLE W (X int)")
        other = self.server.connect()
        rows(self.db, "BEGIN TRANSACTION; INSERT INTO W VALUES (1)")
        self.assertError(1222, other, "SET LOCK_TIMEOUT 200; INSERT INTO W VALUES (2)")
        self.assertEqual(rows(other, "SELECT COUNT(*) FROM W WITH (NOLOCK)"), [(0,)])
        rows(self.db, "COMMIT")
        rows(other, "INSERT INTO W VALUES (2)")
        other.close()


class Identity(Base):
    def test_identity_functions_and_trigger(self):
        rows(self.db, "CREATE TABLE I1 (ID int IDENTITY(1,1) PRIMARY KEY, A nvarchar(5))")
        rows(self.db, "CREATE TABLE I2 (ID int IDENTITY(500,1) PRIMARY KEY, REF int)")
        rows(self.db, "CREATE TRIGGER TR_I1 ON I1 AFTER INSERT AS INSERT INTO I2 (REF) SELECT ID FROM inserted")
        got = rows(self.db, "INSERT INTO I1 (A) VALUES (N'a'); SELECT @@IDENTITY, SCOPE_IDENTITY()")
        self.assertEqual(got, [(500, 1)])
        self.assertEqual(rows(self.db, "INSERT INTO I1 (A) OUTPUT INSERTED.ID VALUES (N'b')"), [(2,)])
        self.assertEqual(rows(self.db, "SELECT SCOPE_IDENTITY()"), [(None,)])  # a new batch is a new scope


class Collation(Base):
    def test_varchar_loses_what_the_code_page_lacks_nvarchar_keeps_it(self):
        rows(self.db, "CREATE TABLE C (V varchar(20), N nvarchar(20))")
        rows(self.db, "INSERT INTO C VALUES (?, ?)", "ğşıİЖ", "ğşıİЖ")
        rows(self.db, "INSERT INTO C VALUES ('ğşıİЖ', N'ğşıİЖ')")
        self.assertEqual(rows(self.db, "SELECT V, N FROM C"), [("gsiI?", "ğşıİЖ")] * 2)

    def test_varchar_parameter_fails_in_freetds(self):
        cur = self.server.connect().cursor()
        cur.setinputsizes([(pyodbc.SQL_VARCHAR, 20, 0)])
        with self.assertRaises(pyodbc.Error) as cm:
            cur.execute("SELECT ?", "ğ")
        self.assertIn("Error converting characters into server's character set", str(cm.exception))

    def test_case_insensitive_comparison(self):
        self.assertEqual(rows(self.db, "SELECT CASE WHEN N'abc ' = N'ABC' THEN 1 ELSE 0 END"), [(1,)])


class TurkishCollation(Base):
    args = ("--collation", "Turkish_CI_AS", "--language", "Turkish")

    def test_turkish_keeps_turkish_letters_and_reads_dmy(self):
        rows(self.db, "CREATE TABLE C (V varchar(20))")
        rows(self.db, "INSERT INTO C VALUES (?)", "ğşıİЖ")
        self.assertEqual(rows(self.db, "SELECT V FROM C"), [("ğşıİ?",)])
        self.assertEqual(rows(self.db, "SELECT CONVERT(datetime, '05.01.2024'), @@LANGUAGE"),
                         [(datetime.datetime(2024, 1, 5), "Turkish")])


class Dates(Base):
    CASES = [  # dateformat, text, expected
        ("mdy", "2024-01-05", datetime.datetime(2024, 1, 5)),
        ("dmy", "2024-01-05", datetime.datetime(2024, 5, 1)),
        ("dmy", "05.01.2024", datetime.datetime(2024, 1, 5)),
        ("mdy", "05.01.2024", datetime.datetime(2024, 5, 1)),
        ("dmy", "20240105", datetime.datetime(2024, 1, 5)),
        ("dmy", "2024-01-05T10:11:12", datetime.datetime(2024, 1, 5, 10, 11, 12)),
    ]

    def test_text_to_datetime_follows_dateformat(self):
        for fmt, text, expected in self.CASES:
            with self.subTest(fmt=fmt, text=text):
                self.assertEqual(rows(self.db, "SET DATEFORMAT %s; SELECT CONVERT(datetime, '%s')" % (fmt, text)),
                                 [(expected,)])
        rows(self.db, "SET DATEFORMAT mdy")

    def test_styles_out(self):
        got = rows(self.db, "DECLARE @d datetime = '20240105 13:14:15'; SELECT CONVERT(varchar(8), @d, 108), "
                            "CONVERT(varchar(8), @d, 112), CONVERT(varchar(30), @d, 126), CONVERT(varchar(19), @d, 120)")
        self.assertEqual(got, [("13:14:15", "20240105", "2024-01-05T13:14:15", "2024-01-05 13:14:15")])

    def test_datetime_parameter_is_language_independent(self):
        rows(self.db, "SET LANGUAGE British")
        got = rows(self.db, "SELECT DATEPART(month, ?)", datetime.datetime(2024, 1, 5))
        rows(self.db, "SET LANGUAGE us_english")
        self.assertEqual(got, [(1,)])


class AppLocks(Base):
    LOCK = ("DECLARE @r int; EXEC @r = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', "
            "@LockOwner = 'Session', @LockTimeout = 0; SELECT @r")

    def test_session_lock_conflicts_and_is_released_at_disconnect(self):
        a, b = self.server.connect(), self.server.connect()
        self.assertEqual(rows(a, self.LOCK, "Telvora:OTEL.SMS"), [(0,)])
        self.assertEqual(rows(b, self.LOCK, "Telvora:OTEL.SMS"), [(-1,)])
        self.assertEqual(rows(b, self.LOCK, "telvora:OTEL.SMS"), [(0,)])  # names compare exactly
        self.assertEqual(rows(a, "SELECT APPLOCK_MODE('public', ?, 'Session')", "Telvora:OTEL.SMS"), [("Exclusive",)])
        a.close()
        for _ in range(100):  # the server notices the closed socket on its own time
            if rows(b, "SELECT APPLOCK_TEST('public', ?, 'Exclusive', 'Session')", "Telvora:OTEL.SMS") == [(1,)]:
                break
            time.sleep(0.1)
        self.assertEqual(rows(b, self.LOCK, "Telvora:OTEL.SMS"), [(0,)])
        b.close()

    def test_transaction_owner_needs_a_transaction(self):
        self.assertEqual(rows(self.db, "DECLARE @r int; EXEC @r = sp_getapplock @Resource = 'X', "
                                       "@LockMode = 'Exclusive'; SELECT @r"), [(-999,)])


class Faults(Base):
    def test_injected_deadlock_rolls_back_victim(self):
        victim = self.server.connect()
        rows(self.db, "CREATE TABLE F (X int)")
        rows(self.db, "EXEC standin_fail @match = N'INSERT INTO F', @error = 1205, @times = 1")
        with self.assertRaises(pyodbc.Error) as cm:
            rows(victim, "BEGIN TRANSACTION; INSERT INTO F VALUES (1)")
        self.assertIn("(1205)", str(cm.exception))
        self.assertEqual(rows(victim, "SELECT @@TRANCOUNT"), [(0,)])
        victim.close()

    def test_disconnect_after_commit(self):
        victim = self.server.connect()
        rows(self.db, "CREATE TABLE G (X int)")
        rows(self.db, "EXEC standin_disconnect @match = N'INSERT INTO G', @after = 1")
        with self.assertRaises(pyodbc.Error):
            rows(victim, "INSERT INTO G VALUES (1)")
        self.assertEqual(rows(self.db, "SELECT COUNT(*) FROM G"), [(1,)])

    def test_offline_database_refuses_logins(self):
        rows(self.db, "EXEC standin_offline @db = N'OTEL', @on = 1")
        with self.assertRaises(pyodbc.Error) as cm:
            self.server.connect()
        rows(self.db, "EXEC standin_offline @db = N'OTEL', @on = 0")
        self.assertIn("(18456)", str(cm.exception))


class Logins(unittest.TestCase):
    CASES = [  # server args, connect kwargs, error number or None
        ((), {"password": "wrong"}, 18456),
        ((), {"database": "NOSUCH"}, 18456),
        (("--encryption", "required"), {"extra": "Encryption=require"}, None),
        (("--encryption", "off"), {"extra": "Encryption=require"}, "08001"),
    ]

    def test_logins(self):
        for args, kwargs, expected in self.CASES:
            with self.subTest(args=args, kwargs=kwargs):
                server = StandIn(*args)
                try:
                    if expected is None:
                        self.assertEqual(rows(server.connect(**kwargs), "SELECT 1"), [(1,)])
                    else:
                        with self.assertRaises(pyodbc.Error) as cm:
                            server.connect(**kwargs)
                        self.assertIn(str(expected), str(cm.exception))
                finally:
                    server.stop()


if __name__ == "__main__":
    unittest.main()
