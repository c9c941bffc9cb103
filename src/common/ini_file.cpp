/*
 * Handles ini files as a list of raw GBK lines, each kept with its own ending, so a write can
 * change single lines and join the rest back unchanged. load splits the bytes into lines.
 * findSection and findKey locate a header and a key by decoding and trimming each line. readString
 * takes a value from the key line it finds. writeStrings checks every entry, edits the list in
 * memory and replaces the file in one commit. Nothing is kept between calls but the path.
 */
#include "ini_file.h"

#include "gbk.h"
#include "text_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString sectionName(const QString &trimmedLine)
{
    const qsizetype close = trimmedLine.indexOf(u']');
    // Takes the text between "[" and the first "]", trimmed: "[ Db ] x" gives "Db". With no "]",
    // everything after "[" counts.
    return trimmedLine.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

bool isSectionLine(const QString &trimmedLine)
{
    return trimmedLine.startsWith(u'[');
}

// The key of a "key=value" line, or a null string for any other line.
QString keyName(const QString &trimmedLine)
{
    // Comment lines never count as keys, even when they hold "=", so ";Host=x" is skipped.
    if (trimmedLine.startsWith(u';'))
        return {};
    const qsizetype equals = trimmedLine.indexOf(u'=');
    return equals < 0 ? QString() : trimmedLine.left(equals).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

bool IniFile::create() const
{
    if (exists())
        return true;
    QFile file(m_path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool IniFile::load(QList<Line> &lines) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    lines.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n')
            continue;
        // A CR directly followed by LF is one two-byte ending, so "a\r\nb" gives the lines "a" and
        // "b" with no empty line between.
        const qsizetype endingLength = c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n' ? 2 : 1;
        lines.append({data.mid(start, i - start), data.mid(i, endingLength)});
        i += endingLength - 1;
        start = i + 1;
    }
    // Bytes after the last break become a final line with an empty ending. A file that ends in a
    // break adds no empty line.
    if (start < data.size())
        lines.append({data.mid(start), QByteArray()});
    return true;
}

qsizetype IniFile::findSection(const QList<Line> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = FromGbk(lines.at(i).text).trimmed();
        // The first matching header wins, case ignored; each line is decoded and trimmed again on
        // every lookup.
        if (isSectionLine(line) && sameName(sectionName(line), section))
            return i;
    }
    return -1;
}

qsizetype IniFile::findKey(const QList<Line> &lines, qsizetype sectionLine, const QString &key)
{
    for (qsizetype i = sectionLine + 1; i < lines.size(); ++i) {
        const QString line = FromGbk(lines.at(i).text).trimmed();
        // The search stops at the next header, so a key of a later section is never taken.
        if (isSectionLine(line))
            break;
        const QString name = keyName(line);
        if (!name.isNull() && sameName(name, key))
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QList<Line> lines;
    if (!load(lines))
        return defaultValue;
    const qsizetype sectionLine = findSection(lines, section);
    if (sectionLine < 0)
        return defaultValue;
    const qsizetype keyLine = findKey(lines, sectionLine, key);
    if (keyLine < 0)
        return defaultValue;
    const QString line = FromGbk(lines.at(keyLine).text);
    // Everything after the first "=" is the value, so "Dsn=a=b" reads "a=b".
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    // "'x'" becomes x; unlike quotes such as "x' stay as they are.
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
        value = value.mid(1, value.size() - 2);
    return value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    return StrToIntDef(readString(section, key), defaultValue);
}

bool IniFile::canStore(const Entry &entry)
{
    const QString trimmedSection = entry.section.trimmed();
    const QString trimmedKey = entry.key.trimmed();
    // The names are checked as the finders will see them, trimmed. A "]" in the section would end
    // the header early, an "=" in the key would split the line elsewhere, and a key starting with
    // ";" or "[" would read back as a comment or a header.
    return !trimmedSection.isEmpty() && !trimmedKey.isEmpty() && !trimmedSection.contains(u']')
        && !trimmedKey.contains(u'=') && !trimmedKey.startsWith(u';') && !trimmedKey.startsWith(u'[')
        && !hasLineBreak(entry.section) && !hasLineBreak(entry.key) && !hasLineBreak(entry.value)
        && CanEncodeGbk(entry.section + entry.key + entry.value);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    return writeStrings({{section, key, value}});
}

bool IniFile::writeStrings(const QList<Entry> &entries, bool createMissing) const
{
    // Every entry is checked before the file is read, so one rejected entry leaves the file
    // untouched.
    for (const Entry &entry : entries) {
        if (!canStore(entry))
            return false;
    }

    QList<Line> lines;
    if (exists()) {
        if (!load(lines))
            return false;
    } else if (!createMissing) {
        return false;
    }

    // New lines take the ending of the file's first terminated line; a file without one, or a new
    // file, gets CRLF.
    QByteArray eol = "\r\n";
    for (const Line &line : lines) {
        if (!line.ending.isEmpty()) {
            eol = line.ending;
            break;
        }
    }

    // Inserting after `index`: that line needs an ending if it was the unterminated last one.
    const auto insertAfter = [&](qsizetype index, const QByteArray &text) {
        if (index >= 0 && lines[index].ending.isEmpty())
            lines[index].ending = eol;
        lines.insert(index + 1, {text, eol});
    };

    // Entries are applied in order to the lines in memory, so a section added by one entry is
    // found by the next, and a key given twice ends with its last value.
    for (const Entry &entry : entries) {
        const QByteArray keyLine = ToGbk(entry.key) + '=' + ToGbk(entry.value);
        const qsizetype sectionLine = findSection(lines, entry.section);
        if (sectionLine < 0) {
            // A missing section goes at the end, after one blank line unless the last line is
            // already blank.
            if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
                insertAfter(lines.size() - 1, QByteArray());
            insertAfter(lines.size() - 1, '[' + ToGbk(entry.section) + ']');
            insertAfter(lines.size() - 1, keyLine);
        } else if (const qsizetype existing = findKey(lines, sectionLine, entry.key); existing >= 0) {
            // Only the text is replaced; the line keeps its ending.
            lines[existing].text = keyLine;
        } else {
            // After the section's last non-blank line, so blank lines keep separating sections.
            qsizetype last = sectionLine;
            // Scans up to the next header and remembers the last non-blank line, which may be a
            // comment.
            for (qsizetype i = sectionLine + 1; i < lines.size(); ++i) {
                const QByteArray text = lines.at(i).text.trimmed();
                if (text.startsWith('['))
                    break;
                if (!text.isEmpty())
                    last = i;
            }
            insertAfter(last, keyLine);
        }
    }

    QByteArray data;
    for (const Line &line : lines)
        data += line.text + line.ending;
    // Written beside the file and renamed over it: the old file stays whole until then.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() also reports an earlier write error; on failure it discards the temporary file and
    // the old file stays as it was.
    file.write(data);
    return file.commit();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value) const
{
    return writeString(section, key, QString::number(value));
}
