/*
 * Keeps the active-sheet index within the sheets and turns loss flags into their Chinese labels.
 */
#include "workbook.h"

void Workbook::setActiveSheet(int index)
{
    if (index >= 0 && index < sheetCount())
        m_activeSheet = index;
}

QStringList Workbook::lossNames(Losses losses)
{
    static const struct {
        Loss loss;
        const char *name;
    } names[] = {
        {Formulas, "公式"},           {OtherSheets, "其他工作表"}, {Formatting, "格式"},
        {OtherContent, "批注等其他内容"}, {Protection, "工作表保护"}, {FrozenPanes, "冻结窗格"},
        {PageSetup, "页面设置"},       {HeadersFooters, "页眉页脚"}, {TextBoxes, "文本框"},
    };
    QStringList out;
    // The loop walks the table, not the flags, so names come out in table order whatever order the
    // losses were added.
    for (const auto &n : names)
        if (losses.testFlag(n.loss))
            out << QString::fromUtf8(n.name);
    return out;
}
