/*
 * Builds a SheetError's Chinese message from its kind at construction. It inserts the file path
 * with native separators and, for the two save errors, the sheet name and the detail text as
 * given. A UTF-8 copy is kept next to the message. withFile builds a whole new error, so the
 * message names the new file.
 */
#include "sheet_error.h"

#include <QDir>

SheetError::SheetError(Kind kind, const QString &fileName, const QString &sheetName,
                       const QString &detail)
    : m_kind(kind), m_fileName(fileName), m_sheetName(sheetName), m_detail(detail)
{
    // Only the displayed path gets native separators; m_fileName keeps the path exactly as passed.
    const QString file = QDir::toNativeSeparators(fileName);
    switch (kind) {
    case CannotOpen:
        m_message = QStringLiteral("无法打开文件“%1”。").arg(file);
        break;
    case NotExcel:
        m_message = QStringLiteral("文件“%1”不是有效的Excel文件。").arg(file);
        break;
    case NewFormat:
        m_message = QStringLiteral("文件“%1”是Excel 2007及以后版本的格式（.xlsx），"
                                   "请先在Excel中另存为“Excel 97-2003 工作簿(*.xls)”。").arg(file);
        break;
    case OldFormat:
        m_message = QStringLiteral("文件“%1”是Excel 5.0以前版本的格式，无法读取，"
                                   "请先在Excel中另存为“Excel 97-2003 工作簿(*.xls)”。").arg(file);
        break;
    case Damaged:
        m_message = QStringLiteral("文件“%1”已损坏，无法读取。").arg(file);
        break;
    case Encrypted:
        m_message = QStringLiteral("文件“%1”设有密码保护，无法读取。").arg(file);
        break;
    case NoSheets:
        m_message = QStringLiteral("文件“%1”中没有工作表。").arg(file);
        break;
    case TooLarge:
        m_message = QStringLiteral("无法保存文件“%1”：工作表“%2”有%3，超出了Excel文件"
                                   "最多65536行、256列的限制。").arg(file, sheetName, detail);
        break;
    case TextTooLong:
        m_message = QStringLiteral("无法保存文件“%1”：工作表“%2”的单元格%3中的文字超过了"
                                   "32767个字符。").arg(file, sheetName, detail);
        break;
    case CannotWrite:
        m_message = QStringLiteral("无法写入文件“%1”。").arg(file);
        break;
    }
    // Converted after the switch, so every kind's message gets its UTF-8 copy.
    m_utf8 = m_message.toUtf8();
}

SheetError SheetError::withFile(const QString &fileName) const
{
    // Goes through the constructor instead of copying, so the message and its UTF-8 copy are
    // rebuilt with the new file name.
    return SheetError(m_kind, fileName, m_sheetName, m_detail);
}
