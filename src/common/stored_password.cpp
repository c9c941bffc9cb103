#include "stored_password.h"

#include "gbk.h"

#include <QCryptographicHash>

#include <tomcrypt.h>

#include <array>

namespace {

constexpr char PassPhrase[] = "Tamblorviquenash";
constexpr int Rc6Rounds = 20;
constexpr qsizetype BlockSize = 16;

using Block = std::array<unsigned char, BlockSize>;

// CFB-8 over the bytes: each output byte is the input byte XOR the first byte of the
// encrypted shift register, and the cipher byte (the output when encrypting, the input when
// decrypting) is shifted into the register. Every call starts from the same register.
QByteArray runCfb8(const QByteArray &input, bool encrypting)
{
    const QByteArray key = StoredPasswordKey();
    symmetric_key schedule;
    rc6_setup(reinterpret_cast<const unsigned char *>(key.constData()), int(key.size()), Rc6Rounds, &schedule);

    Block shiftRegister{};
    rc6_ecb_encrypt(shiftRegister.data(), shiftRegister.data(), &schedule);

    QByteArray output(input.size(), Qt::Uninitialized);
    Block encrypted;
    for (qsizetype i = 0; i < input.size(); ++i) {
        rc6_ecb_encrypt(shiftRegister.data(), encrypted.data(), &schedule);
        const unsigned char in = quint8(input.at(i));
        const unsigned char out = in ^ encrypted[0];
        output[i] = char(out);
        std::copy(shiftRegister.begin() + 1, shiftRegister.end(), shiftRegister.begin());
        shiftRegister[BlockSize - 1] = encrypting ? out : in;
    }
    rc6_done(&schedule);
    return output;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

// Stored texts have always been read this way, so malformed ones still decode to something
// (and then simply fail the password comparison) instead of being rejected.
QByteArray decodeBase64Leniently(const QByteArray &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (qsizetype at = 0; at + 4 <= text.size(); at += 4) {
        const char *group = text.constData() + at;
        const quint32 bits = quint32(base64Value(group[0])) << 18 | quint32(base64Value(group[1])) << 12
                             | quint32(base64Value(group[2])) << 6 | quint32(base64Value(group[3]));
        const int count = group[3] != '=' ? 3 : group[2] != '=' ? 2 : 1;
        bytes += char(bits >> 16);
        if (count > 1)
            bytes += char(bits >> 8);
        if (count > 2)
            bytes += char(bits);
    }
    return bytes;
}

} // namespace

QByteArray StoredPasswordKey()
{
    return QCryptographicHash::hash(QByteArrayView(PassPhrase, sizeof PassPhrase - 1), QCryptographicHash::Sha1);
}

QByteArray Rc6EncryptBlock(const QByteArray &key, const QByteArray &block)
{
    if (block.size() != BlockSize)
        return {};
    symmetric_key schedule;
    if (rc6_setup(reinterpret_cast<const unsigned char *>(key.constData()), int(key.size()), Rc6Rounds, &schedule) != CRYPT_OK)
        return {};
    QByteArray encrypted(BlockSize, Qt::Uninitialized);
    rc6_ecb_encrypt(reinterpret_cast<const unsigned char *>(block.constData()),
                    reinterpret_cast<unsigned char *>(encrypted.data()), &schedule);
    rc6_done(&schedule);
    return encrypted;
}

QByteArray EncryptPass(const QByteArray &password)
{
    if (password.isEmpty())
        return {};
    return runCfb8(password, true).toBase64();
}

QByteArray DecryptPass(const QByteArray &stored)
{
    if (stored.isEmpty())
        return {};
    return runCfb8(decodeBase64Leniently(stored), false);
}

QString EncryptPass(const QString &password)
{
    return QString::fromLatin1(EncryptPass(ToGbk(password)));
}

QString DecryptPass(const QString &stored)
{
    return FromGbk(DecryptPass(stored.toLatin1()));
}
