/*
 * Checks the stored-password scheme: StoredPasswordKey supplies a 20-byte key, Rc6EncryptBlock
 * encrypts single 16-byte blocks, and EncryptPass/DecryptPass turn a password into Base64 text and
 * back. Fixed answers tie each piece to exact bytes, and the QString overloads are shown to go
 * through GBK. DecryptPass accepts malformed text in set ways. A seeded random run checks lengths,
 * repeatability, round trips and the CFB-8 prefix property.
 */
#include "gbk.h"
#include "stored_password.h"

#include <QRandomGenerator>
#include <QtTest>

class TestStoredPassword : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyIsSha1OfPassPhrase();
    void rc6KnownBlocks_data();
    void rc6KnownBlocks();
    void rc6RejectsWrongSizes();
    void knownAnswers_data();
    void knownAnswers();
    void qstringOverloadsGoThroughGbk();
    void lenientDecoding_data();
    void lenientDecoding();
    void roundTripProperty();
};

void TestStoredPassword::keyIsSha1OfPassPhrase()
{
    // The key is a 20-byte SHA-1 digest, compared as 40 hex digits.
    QCOMPARE(StoredPasswordKey().toHex(), QByteArray("5136620aacc2159da43b2a22bbd37fb73dc94af9"));
}

void TestStoredPassword::rc6KnownBlocks_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("encrypted");
    const QByteArray zeroBlock(16, '\0');
    QTest::newRow("zero 16-byte key") << QByteArray(16, '\0') << zeroBlock
                                      << QByteArray("8fc3a53656b1f778c129df4e9848a41e");
    QTest::newRow("published 16-byte key")
        << QByteArray::fromHex("0123456789abcdef0112233445566778")
        << QByteArray::fromHex("02132435465768798a9bacbdcedfe0f1")
        << QByteArray("524e192f4715c6231f51f6367ea43f18");
    // The starting shift register of the stored-password cipher: a 20-byte key.
    QTest::newRow("initial vector") << StoredPasswordKey() << zeroBlock
                                    << QByteArray("567f4d77ac125f5fd7f54fc6461f2bab");
}

void TestStoredPassword::rc6KnownBlocks()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, encrypted);
    QCOMPARE(Rc6EncryptBlock(key, block).toHex(), encrypted);
}

void TestStoredPassword::rc6RejectsWrongSizes()
{
    // A block other than 16 bytes, or a 4-byte key, gives an empty result instead of ciphertext.
    QVERIFY(Rc6EncryptBlock(QByteArray(16, '\0'), QByteArray(15, '\0')).isEmpty());
    QVERIFY(Rc6EncryptBlock(QByteArray(4, '\0'), QByteArray(16, '\0')).isEmpty());
}

void TestStoredPassword::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("stored");
    // An empty password is stored as empty text.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("a") << QByteArray("a") << QByteArray("dA==");
    QTest::newRow("ab") << QByteArray("ab") << QByteArray("dGk=");
    // "ab" and "abc" share their leading stored characters, since CFB-8 output grows one byte per
    // input byte.
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("dGk2");
    QTest::newRow("123456") << QByteArray("123456") << QByteArray("JLwyhao/");
    QTest::newRow("Admin") << QByteArray("Admin") << QByteArray("VJ+I/Ws=");
    QTest::newRow("admin") << QByteArray("admin") << QByteArray("dG+WEX0=");
    // These six bytes are the GBK form of 管理员, the same answer qstringOverloadsGoThroughGbk
    // expects from the QString.
    QTest::newRow("GBK 管理员") << QByteArray::fromHex("b9dcc0edd4b1") << QByteArray("rHKyaBVk");
}

void TestStoredPassword::knownAnswers()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, stored);
    QCOMPARE(EncryptPass(password), stored);
    QCOMPARE(DecryptPass(stored), password);
}

void TestStoredPassword::qstringOverloadsGoThroughGbk()
{
    // The QString is turned into GBK before encrypting and the decrypted bytes are read back as
    // GBK, so results match the byte-level "GBK 管理员" row.
    QCOMPARE(EncryptPass(QStringLiteral("管理员")), QStringLiteral("rHKyaBVk"));
    QCOMPARE(DecryptPass(QStringLiteral("rHKyaBVk")), QStringLiteral("管理员"));
    QCOMPARE(EncryptPass(QString()), QString());
    QCOMPARE(DecryptPass(QString()), QString());
}

// Each row decodes like a well-formed stored text.
void TestStoredPassword::lenientDecoding_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("sameAs");
    // The two characters after the full group "dGk2" are ignored.
    QTest::newRow("trailing partial group ignored") << QByteArray("dGk2dG") << QByteArray("dGk2");
    QTest::newRow("only a partial group") << QByteArray("dGk") << QByteArray();
    // Padding ends a group but not the decoding, so the bytes of both groups are kept.
    QTest::newRow("padded group inside the text") << QByteArray("dA==dA==") << QByteArray("dHQ=");
    // A character outside the Base64 alphabet counts as 'A', a zero six-bit value.
    QTest::newRow("character outside the alphabet") << QByteArray("d!k2") << QByteArray("dAk2");
}

void TestStoredPassword::lenientDecoding()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, sameAs);
    QCOMPARE(DecryptPass(stored), DecryptPass(sameAs));
}

void TestStoredPassword::roundTripProperty()
{
    // The fixed seed keeps the 500 passwords the same on every run.
    QRandomGenerator random(20240521);
    // Edge cases beside the random ones: all-zero and all-0xFF bytes, plus one- and two-byte
    // passwords.
    QList<QByteArray> passwords{QByteArray(40, '\0'), QByteArray(40, '\xFF'), QByteArray(1, '\0'), QByteArray(2, '\xFF')};
    for (int i = 0; i < 500; ++i) {
        // bounded(41) gives lengths 0 to 40, so empty passwords occur too.
        QByteArray password(random.bounded(41), Qt::Uninitialized);
        for (char &byte : password)
            byte = char(random.bounded(256));
        passwords.append(password);
    }

    for (const QByteArray &password : passwords) {
        const QByteArray stored = EncryptPass(password);
        // Base64 length with padding: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
        QCOMPARE(stored.size(), (password.size() + 2) / 3 * 4);
        // The decoded stored bytes are exactly as long as the password, with no padding or extra
        // bytes.
        QCOMPARE(QByteArray::fromBase64(stored, QByteArray::AbortOnBase64DecodingErrors).size(), password.size());
        // Encrypting twice gives the same text, so no random value enters the result.
        QCOMPARE(EncryptPass(password), stored);
        QCOMPARE(DecryptPass(stored), password);

        // CFB-8: a password's stored bytes are a prefix of those of any longer password
        // starting with it.
        const QByteArray longer = password + QByteArray("\x01\xFEx");
        // Appending three bytes leaves the earlier stored bytes unchanged, since each output byte
        // depends only on the bytes before it.
        QVERIFY(QByteArray::fromBase64(EncryptPass(longer)).startsWith(QByteArray::fromBase64(stored)));
    }
}

QTEST_GUILESS_MAIN(TestStoredPassword)
#include "tst_stored_password.moc"
