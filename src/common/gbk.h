#pragma once

#include <QByteArray>
#include <QString>

// The program's 8-bit texts (settings files, stored passwords, pinyin codes) are GBK, the
// Simplified Chinese Windows code page. These convert at the boundary between those bytes and
// the QStrings the program works with.

// GBK bytes of the text; a character GBK cannot hold becomes "?".
QByteArray ToGbk(const QString &text);

// The text of GBK bytes; a byte sequence that is no GBK character becomes U+FFFD (a lead
// byte cut off at the end is dropped).
QString FromGbk(const QByteArray &bytes);

// True when every character of the text has a GBK code, so ToGbk loses nothing.
bool CanEncodeGbk(const QString &text);
