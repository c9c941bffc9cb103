#pragma once

#include <QByteArray>
#include <QString>

// Stored-password text: how operator passwords (S_CZRYB.Pass) and the server password of
// DbConfig.ini are kept. RC6-32/20/20 keyed with the SHA-1 of a fixed pass phrase, CFB with
// 8-bit feedback from the encryption of a zero block, standard Base64 with "=" padding.
// Existing databases and settings files hold such texts, so the form never changes.
// None of these fails: any input gives some output.

// Stored-password text (Base64 characters) of the password's GBK bytes; "" stays "".
QByteArray EncryptPass(const QByteArray &password);

// The password bytes of a stored-password text; "" stays "". Decoding is lenient: groups of
// four characters, a group ending in "==" gives one byte, in "=" two, else three; characters
// after the last complete group are ignored and characters outside the alphabet count as "A".
QByteArray DecryptPass(const QByteArray &stored);

// The same for QStrings: the password is converted to GBK, the stored text is ASCII.
QString EncryptPass(const QString &password);
QString DecryptPass(const QString &stored);

// The cipher's fixed parts, exposed so they can be checked against published values.
// The 20-byte RC6 key: SHA-1 of the pass phrase.
QByteArray StoredPasswordKey();
// One RC6-32/20 block encryption (16 bytes) under a key of 8 to 128 bytes; an empty result
// when the key or the block has the wrong size.
QByteArray Rc6EncryptBlock(const QByteArray &key, const QByteArray &block);
