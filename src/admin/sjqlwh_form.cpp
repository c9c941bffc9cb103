/*
 * Builds a fixed-size dialog with one explanatory text and one button. The button asks a
 * destructive confirmation, then deletes every row of each table in ClearedTables inside one
 * transaction and reports the outcome in a message box.
 */
#include "sjqlwh_form.h"

#include "app_context.h"
#include "dialog_frame.h"
#include "prompter.h"
#include "ui_services.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

TSJQLWHForm::TSJQLWHForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("SJQLWHForm"));
    setWindowTitle(QStringLiteral("数据清理"));

    auto *group = new QGroupBox(QStringLiteral("清理演示数据"), this);
    auto *text = new QLabel(QStringLiteral("系统在试用阶段，产生了许多演示数据。在系统\n"
                                           "正式使用之前，需要将这些垃圾数据清理干净。"),
                            group);
    QLYSSJBtn = new QPushButton(QStringLiteral("清理演示数据"), group);
    QLYSSJBtn->setObjectName(QStringLiteral("QLYSSJBtn"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(QLYSSJBtn);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(text);
    groupLayout->addLayout(buttonRow);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // The designed size, or more where the fonts need it.
    setFixedSize(sizeHint().expandedTo(QSize(396, 159)));

    connect(QLYSSJBtn, &QPushButton::clicked, this, &TSJQLWHForm::QLYSSJBtnClick);
}

// The list is built once, on the first call, and the same object is returned afterwards; the
// deletes run in this order, departments first.
const QStringList &TSJQLWHForm::ClearedTables()
{
    static const QStringList tables{
        QStringLiteral("H_Depart"), QStringLiteral("H_Staffer"), QStringLiteral("H_JYJL"), QStringLiteral("H_GZJL"),
        QStringLiteral("H_SHGX"),   QStringLiteral("H_GRZZ"),    QStringLiteral("H_PXJL"), QStringLiteral("H_DDJL"),
        QStringLiteral("H_ZCPD"),   QStringLiteral("H_JCJL"),    QStringLiteral("H_KPJL"), QStringLiteral("H_HTGL"),
        QStringLiteral("H_TJJL")};
    return tables;
}

void TSJQLWHForm::QLYSSJBtnClick()
{
    // Any answer but Yes, including closing the question, leaves the data untouched.
    if (UiServices::prompter().askDestructive(QStringLiteral("要清理演示数据吗？")) != Prompter::Answer::Yes)
        return;
    try {
        Database &db = AppDb();
        // All thirteen deletes share this transaction; if one throws, commit is never reached.
        Transaction transaction(db);
        for (const QString &table : ClearedTables())
            db.execute(QStringLiteral("delete from %1").arg(table));
        transaction.commit();
    } catch (const DbError &) {
        UiServices::prompter().error(QStringLiteral("演示数据清理错误！"));
        return;
    }
    UiServices::prompter().info(QStringLiteral("完成演示数据清理！"));
}
