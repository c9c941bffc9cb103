#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A settings file in Windows ini syntax and the GBK code page (Config.ini, DbConfig.ini).
// Every call reads the file afresh. Section and key names match ignoring case; the first
// occurrence counts. Lines starting with ";" are comments.
//
// A write changes one key and keeps every other line byte for byte (comments, order, other
// sections, unknown keys, the file's line endings). It replaces the file through a temporary
// file beside it, so a failed write leaves the old file whole. A write never creates the file:
// the program writes its settings only where the file already exists; create() makes one.
class IniFile {
public:
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    bool exists() const;

    // Makes an empty file when there is none; an existing file is kept. False on failure.
    bool create() const;

    // The value with surrounding blanks removed (and one pair of enclosing quotes, as Windows
    // reads it); `defaultValue` when the file, section or key is missing.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // The value as an integer (decimal, or hexadecimal after "$" or "0x"); `defaultValue` when
    // missing or not an integer.
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;

    // Writes "key=value" literally: no quoting, no escaping, key names with blanks as they are.
    // False, and the file untouched, when the file does not exist or cannot be replaced, or when
    // the text cannot be stored: a line break anywhere, "=" in the key, "]" in the section, an
    // empty key or section, or a character without a GBK code.
    bool writeString(const QString &section, const QString &key, const QString &value) const;
    bool writeInteger(const QString &section, const QString &key, int value) const;

    // Several keys in one replacement of the file: all of them are written or none. Every entry
    // is checked as writeString checks it before anything is written. With `createMissing`, a
    // missing file is made with these keys (and nothing is left behind when that fails).
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    bool writeStrings(const QList<Entry> &entries, bool createMissing = false) const;
    // Whether writeString would accept the text of this entry.
    static bool canStore(const Entry &entry);

private:
    struct Line {
        QByteArray text;   // without its line ending
        QByteArray ending; // "\r\n", "\n", "\r" or "" on an unterminated last line
    };

    bool load(QList<Line> &lines) const;
    // Line index of the section's header, or of the key within the section; -1 when missing.
    static qsizetype findSection(const QList<Line> &lines, const QString &section);
    static qsizetype findKey(const QList<Line> &lines, qsizetype sectionLine, const QString &key);

    QString m_path;
};
