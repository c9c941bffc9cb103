/*
 * Exercises IniFile against real files in a fresh temporary directory. Each test writes sample
 * bytes with writeSample, opens an IniFile on that path, then checks readString/readInteger
 * results or the exact bytes left on disk through fileBytes. The reading rows fix the lookup
 * rules: names ignore case, blanks are trimmed, enclosing quotes are dropped, values are GBK, and
 * comment lines and other sections are not searched. The writing rows fix that every untouched
 * line survives byte for byte and that line endings follow the file. Writes never create a missing
 * file unless create() is called or writeStrings is asked to, and a batch with any unstorable
 * entry leaves the file as it was.
 */
#include "gbk.h"
#include "ini_file.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A settings file as written on Windows: CRLF, comments, GBK text, odd spacing and case.
const QByteArray SampleIni = "; Quendrel link settings\r\n"
                             "[DataBaseType]\r\n"
                             "DataBaseType=SQLServer\r\n"
                             "\r\n"
                             "[ConnDB]\r\n"
                             "ConnDBType=2\r\n"
                             "ConnTimeOut = $1E \r\n"
                             "\r\n"
                             "[DataBase]\r\n"
                             "DataBaseName="
                             + ToGbk(QStringLiteral("人事档案")) + "\r\n"
                             "User ID=sa\r\n"
                             ";Password=old\r\n"
                             "Quoted=\"a b\"\r\n"
                             "Unknown=kept\r\n"
                             "\r\n"
                             "[Other]\r\n"
                             "x=1\r\n";

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void reading_data();
    void reading();
    void readInteger();
    void missingFileGivesDefaults();
    void writingKeepsOtherLines_data();
    void writingKeepsOtherLines();
    void writeNeverCreatesTheFile();
    void createKeepsAnExistingFile();
    void refusesTextItCannotStore_data();
    void refusesTextItCannotStore();

private:
    QString writeSample(const QByteArray &bytes);
    QByteArray fileBytes() const;

    // Replaced in init before every test function, so each test starts with an empty directory;
    // the previous QTemporaryDir is destroyed then, which by default removes it with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of DbConfig.ini inside m_dir; the file does not exist until writeSample, create() or a
    // creating writeStrings makes it.
    QString m_path;
};

void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("DbConfig.ini"));
}

// Stops the whole run with qFatal rather than failing one test, since every later check would read
// the wrong file; returns m_path so the result can feed IniFile's constructor directly.
QString TestIniFile::writeSample(const QByteArray &bytes)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the sample settings file");
    return m_path;
}

// Reads the file afresh on each call; a missing file yields the "<missing>" marker instead of an
// empty array, so a vanished file never matches an expected empty content.
QByteArray TestIniFile::fileBytes() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestIniFile::reading_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("ConnDB") << QStringLiteral("ConnDBType") << QStringLiteral("2");
    QTest::newRow("names ignore case") << QStringLiteral("database") << QStringLiteral("USER id") << QStringLiteral("sa");
    // Blanks around the value are trimmed but its text is kept: "$1E" stays a string here, while
    // readInteger turns it into 30.
    QTest::newRow("blanks trimmed") << QStringLiteral("ConnDB") << QStringLiteral("ConnTimeOut") << QStringLiteral("$1E");
    QTest::newRow("GBK value") << QStringLiteral("DataBase") << QStringLiteral("DataBaseName") << QStringLiteral("人事档案");
    QTest::newRow("enclosing quotes dropped") << QStringLiteral("DataBase") << QStringLiteral("Quoted") << QStringLiteral("a b");
    // ";Password=old" is a comment line, so Password is absent and the default comes back.
    QTest::newRow("comment is no key") << QStringLiteral("DataBase") << QStringLiteral("Password") << QStringLiteral("<default>");
    // User ID exists only under [DataBase]; lookup is confined to the named section.
    QTest::newRow("key of another section") << QStringLiteral("Other") << QStringLiteral("User ID") << QStringLiteral("<default>");
    QTest::newRow("missing section") << QStringLiteral("XTInfo") << QStringLiteral("LoginCode") << QStringLiteral("<default>");
}

void TestIniFile::reading()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Each row writes the sample anew, so no row sees another's changes.
    const IniFile ini(writeSample(SampleIni));
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), expected);
}

void TestIniFile::readInteger()
{
    const IniFile ini(writeSample(SampleIni));
    // "$1E" is hexadecimal: 1 * 16 + 14 = 30, so the default 15 is not used.
    QCOMPARE(ini.readInteger(QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), 15), 30);
    QCOMPARE(ini.readInteger(QStringLiteral("ConnDB"), QStringLiteral("ConnDBType"), 1), 2);
    // "sa" is no integer, so the default 7 comes back rather than 0.
    QCOMPARE(ini.readInteger(QStringLiteral("DataBase"), QStringLiteral("User ID"), 7), 7);
    QCOMPARE(ini.readInteger(QStringLiteral("DataBase"), QStringLiteral("Missing"), 30), 30);
}

void TestIniFile::missingFileGivesDefaults()
{
    const IniFile ini(m_path);
    // An IniFile on a missing path can still be built and read, and every read gives its default.
    QVERIFY(!ini.exists());
    QCOMPARE(ini.readString(QStringLiteral("XTInfo"), QStringLiteral("LoginCode"), QStringLiteral("Admin")),
             QStringLiteral("Admin"));
    QCOMPARE(ini.readInteger(QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), 30), 30);
}

void TestIniFile::writingKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QByteArray replaced = SampleIni;
    // The section asked for as "DATABASE" still matches "[DataBase]"; only the value part of that
    // line changes, stored as GBK bytes, and the rest of the file stays the same.
    replaced.replace("User ID=sa\r\n", "User ID=" + ToGbk(QStringLiteral("管理员")) + " 2\r\n");
    QTest::newRow("existing key, GBK value") << SampleIni << QStringLiteral("DATABASE") << QStringLiteral("User ID")
                                             << QStringLiteral("管理员 2") << replaced;

    QByteArray added = SampleIni;
    // The new key goes right after Unknown=kept, the section's last key, ahead of the blank line
    // that separates it from [Other].
    added.replace("Unknown=kept\r\n", "Unknown=kept\r\nPassword=dGk2\r\n");
    QTest::newRow("new key after the section's last line") << SampleIni << QStringLiteral("DataBase")
                                                           << QStringLiteral("Password") << QStringLiteral("dGk2") << added;

    // An absent section is appended at the end, after a blank line, using the file's CRLF endings.
    QTest::newRow("new section at the end") << SampleIni << QStringLiteral("XTInfo") << QStringLiteral("LoginCode")
                                            << QStringLiteral("Admin") << SampleIni + "\r\n[XTInfo]\r\nLoginCode=Admin\r\n";

    QByteArray emptied = SampleIni;
    // Writing an empty value rewrites the whole line as "ConnTimeOut=", dropping the old blanks
    // around '='.
    emptied.replace("ConnTimeOut = $1E \r\n", "ConnTimeOut=\r\n");
    QTest::newRow("empty value") << SampleIni << QStringLiteral("ConnDB") << QStringLiteral("ConnTimeOut") << QString()
                                 << emptied;

    // Written values are neither trimmed nor quoted; quotes that do not enclose the whole value
    // survive reading too.
    QTest::newRow("value with blanks and quotes as is")
        << QByteArray("[A]\r\nk=1\r\n") << QStringLiteral("A") << QStringLiteral("k") << QStringLiteral(" \"x\" = y ")
        << QByteArray("[A]\r\nk= \"x\" = y \r\n");
    // With LF endings the inserted line also ends in LF, and it lands before [B].
    QTest::newRow("LF file stays LF") << QByteArray("[A]\nk=1\n[B]\nj=2\n") << QStringLiteral("A") << QStringLiteral("m")
                                      << QStringLiteral("3") << QByteArray("[A]\nk=1\nm=3\n[B]\nj=2\n");
    // The last line lacks a break, so one is added before the new key, using CRLF like the file's
    // other line.
    QTest::newRow("unterminated last line") << QByteArray("[A]\r\nk=1") << QStringLiteral("A") << QStringLiteral("m")
                                            << QStringLiteral("3") << QByteArray("[A]\r\nk=1\r\nm=3\r\n");
    // An empty file gets CRLF endings and no blank line before its first section.
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("XTInfo") << QStringLiteral("BackImage")
                                << QStringLiteral("/home/a/b.jpg") << QByteArray("[XTInfo]\r\nBackImage=/home/a/b.jpg\r\n");
}

void TestIniFile::writingKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    const IniFile ini(writeSample(before));
    // writeString is callable on a const IniFile and reports success as a bool.
    QVERIFY(ini.writeString(section, key, value));
    QCOMPARE(fileBytes(), after);
    // Compared with value.trimmed() because reading trims blanks: " \"x\" = y " reads back as
    // "\"x\" = y".
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), value.trimmed());
    // The temporary file was renamed over the old one, not left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("DbConfig.ini")});
}

void TestIniFile::writeNeverCreatesTheFile()
{
    const IniFile ini(m_path);
    // The file does not exist yet, so both writes fail and the directory stays empty.
    QVERIFY(!ini.writeString(QStringLiteral("XTInfo"), QStringLiteral("LoginCode"), QStringLiteral("Admin")));
    QVERIFY(!ini.writeInteger(QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), 30));
    QVERIFY(QDir(m_dir->path()).isEmpty());

    // After create() plain writes succeed; new sections are separated by a blank line, except the
    // first one in the file.
    QVERIFY(ini.create());
    QVERIFY(ini.writeInteger(QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), 30));
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("User ID"), QStringLiteral("sa")));
    QCOMPARE(fileBytes(), QByteArray("[ConnDB]\r\nConnTimeOut=30\r\n\r\n[DataBase]\r\nUser ID=sa\r\n"));

    // Several keys at once may make the file, when asked to.
    QVERIFY(QFile::remove(m_path));
    // Passing true lets writeStrings create the missing file; the result matches the two single
    // writes above byte for byte.
    QVERIFY(ini.writeStrings({{QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), QStringLiteral("30")},
                              {QStringLiteral("DataBase"), QStringLiteral("User ID"), QStringLiteral("sa")}},
                             true));
    QCOMPARE(fileBytes(), QByteArray("[ConnDB]\r\nConnTimeOut=30\r\n\r\n[DataBase]\r\nUser ID=sa\r\n"));
}

void TestIniFile::createKeepsAnExistingFile()
{
    const IniFile ini(writeSample(SampleIni));
    // create() on an existing file reports success and leaves its bytes untouched.
    QVERIFY(ini.create());
    QCOMPARE(fileBytes(), SampleIni);
}

void TestIniFile::refusesTextItCannotStore_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Stored as is, this line break would add a [ConnDB] section and key of its own.
    QTest::newRow("line break in value") << QStringLiteral("DataBase") << QStringLiteral("User ID")
                                         << QStringLiteral("sa\r\n[ConnDB]\r\nConnDBType=3");
    QTest::newRow("= in key") << QStringLiteral("DataBase") << QStringLiteral("a=b") << QStringLiteral("1");
    QTest::newRow("] in section") << QStringLiteral("Data]Base") << QStringLiteral("k") << QStringLiteral("1");
    QTest::newRow("empty key") << QStringLiteral("DataBase") << QString() << QStringLiteral("1");
    // U+1F600 has no GBK encoding, so the value cannot be stored as GBK bytes.
    QTest::newRow("no GBK code") << QStringLiteral("DataBase") << QStringLiteral("User ID") << QStringLiteral("sa\U0001F600");
}

void TestIniFile::refusesTextItCannotStore()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const IniFile ini(writeSample(SampleIni));
    QVERIFY(!ini.writeString(section, key, value));
    QCOMPARE(fileBytes(), SampleIni);

    // Written together with keys that could be stored, it stops them all: no half-new file.
    const QList<IniFile::Entry> entries{{QStringLiteral("ConnDB"), QStringLiteral("ConnDBType"), QStringLiteral("3")},
                                        {QStringLiteral("DataBase"), QStringLiteral("DataBaseName"), QStringLiteral("新库")},
                                        {section, key, value}};
    // The first two entries are valid; the unstorable third still fails the whole batch and the
    // file stays unchanged.
    QVERIFY(!ini.writeStrings(entries));
    QCOMPARE(fileBytes(), SampleIni);
    QVERIFY(QFile::remove(m_path));
    // Even with creation allowed, a failing batch leaves no file behind.
    QVERIFY(!ini.writeStrings(entries, true));
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
