#pragma once

#include <QString>

// An amount in Chinese capital numerals as cheques and invoices write it: 1001 -> 壹仟零壹元整,
// 100.10 -> 壹佰元零壹角, 0.05 -> 伍分, 10 -> 壹拾元整, -3 -> 负叁元整. Rounded to the fen, half
// away from zero, as the amount's decimal digits are written (1.005 -> 壹元零壹分), not as its
// binary value falls. Not a number, or too large to be exact to the fen: an empty text.
QString ChineseMoney(double amount);
