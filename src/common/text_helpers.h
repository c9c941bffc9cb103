#pragma once

#include <QString>
#include <QtGlobal>

// Small pure text functions shared by the windows. They work on Unicode characters; only the
// pinyin lookup goes through a character's GBK code.

// Lower-case pinyin initial of the first character of the text, by its GBK code: first-level
// GB2312 characters (0xB0A1 to 0xD7F9, ordered by reading) give a letter, anything else "".
// The lookup goes by code ranges only, so a GBK extension character that falls inside a range
// (0xB140 gives "b") gets that range's letter.
QString PinyinInitial(const QString &character);

// The initials of the Chinese characters of the text, in order; other characters add nothing,
// and a Chinese character outside the first level adds nothing either ("A张B三" gives "zs").
QString PinyinInitials(const QString &text);

// True when the text holds a character outside ASCII (in GBK: a two-byte character). Tells
// Chinese captions from internal field names.
bool HasDoubleByte(const QString &text);

// The text filled with `fill` up to `length` characters, in front when `left`, behind
// otherwise. A text already that long is returned unchanged, never cut.
QString PadStr(const QString &text, int length, QChar fill, bool left);

// Decimal text of the number, left-filled with "0" to `width` characters (7, 3 gives "007";
// 123, 2 keeps "123").
QString ZeroPad(int number, int width);

// The part of `text` before the first occurrence of `sub` (case-sensitive); the whole text
// when `sub` does not occur or is empty.
QString TextBefore(const QString &sub, const QString &text);

// The integer syntax of system parameters and settings: leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X", with nothing after
// the digits. Decimal values must lie within 32-bit signed range; hexadecimal ones may use all
// 32 bits ("$FFFFFFFF" is -1). The empty text is not an integer.
bool IsIntStr(const QString &text);

// The value of the text in IsIntStr's syntax, or `defaultValue` when it is not an integer.
int StrToIntDef(const QString &text, int defaultValue);

// The last `count` characters; the whole text when it is shorter.
QString RightChars(const QString &text, quint16 count);

// The first `count` characters; the whole text when it is shorter.
QString LeftChars(const QString &text, quint16 count);
