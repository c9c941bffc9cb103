#pragma once

#include "database.h"

#include <QString>

// Backups of both databases are SQLite files holding every table of the schema: one format for
// the embedded and the server database, made and read without server privileges or client
// tools. A backup is written beside its target and renamed over it, so a file of that name is
// only ever replaced by a complete backup. Every function throws DbError on failure.

// An online snapshot of the embedded database, taken through its open connection. The live
// database file itself is refused as a target.
void BackupEmbeddedDatabase(Database &db, const QString &target);

// Copies every schema table of the server database into a new SQLite file, inside one
// read-only snapshot transaction so that the tables agree with each other.
void BackupServerDatabase(Database &db, const QString &target);

// Refuses a file that is not a sound Quendrel database: it must open, pass SQLite's integrity
// check and carry this program's schema exactly (its tables and no others, their columns with
// their declared types and keys, automatic keys as such, no triggers or views).
void CheckBackupFile(const QString &path);

// Replaces the embedded database file with a checked copy of `source`. The connection is closed
// for the swap and opened again on the restored file; the old file is kept until that succeeds
// and is put back when it fails. After a failure the connection is open on the old database.
void RestoreEmbeddedDatabase(Database &db, const QString &source);

// Ends every other client session on the server database, so that no clerk goes on working with
// rows a restore replaces. False when the server refused to end one of them (this role may not);
// the others are ended all the same.
bool EndOtherSessions(Database &db);

// Replaces the rows of every schema table of the server database with those of the backup file,
// in one transaction (all or nothing). Automatic keys continue after the restored maximum. Waits
// at most `lockTimeoutMs` for another session's hold on a table, then fails with nothing changed.
void RestoreServerDatabase(Database &db, const QString &source, int lockTimeoutMs = 60000);
