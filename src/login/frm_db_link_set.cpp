/*
 * Edits the server settings in DbConfig.ini. Each show loads the file into the controls, Save
 * writes them back as a DbConfig, and the link test opens a throw-away connection with the entered
 * values through OpenServerDb without saving anything. The three connection-kind buttons map to
 * kinds 1, 2 and 3 through selectedKind, and the account and password fields are enabled only for
 * kinds 1 and 2. After the dialog is accepted, ConnectServerDb reads the file again and retries.
 */
#include "frm_db_link_set.h"

#include "common.h"
#include "db_connection.h"
#include "enter_as_tab.h"
#include "program_folder.h"
#include "prompter.h"
#include "ui_services.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmDBLinkSet::TFrmDBLinkSet(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmDBLinkSet"));
    setWindowTitle(QStringLiteral("更改服务器配置"));

    cmbDBType = new QComboBox(this);
    cmbDBType->setObjectName(QStringLiteral("cmbDBType"));
    cmbDBType->addItems({QStringLiteral("Access"), QStringLiteral("SQLServer"), QStringLiteral("Oracle")});
    // Index 1 is SQLServer, the same choice FormShow falls back to.
    cmbDBType->setCurrentIndex(1);

    auto *group = new QGroupBox(QStringLiteral("请选择系统连接数据库方式："), this);
    rad_1 = new QRadioButton(QStringLiteral("方式一： SQLServer验证 命名管道"), group);
    rad_1->setObjectName(QStringLiteral("rad_1"));
    rad_2 = new QRadioButton(QStringLiteral("方式二： SQLServer验证 TCP/ IP"), group);
    rad_2->setObjectName(QStringLiteral("rad_2"));
    rad_3 = new QRadioButton(QStringLiteral("方式三： Windows身份验证"), group);
    rad_3->setObjectName(QStringLiteral("rad_3"));
    auto *groupLayout = new QVBoxLayout(group);
    for (QRadioButton *r : {rad_1, rad_2, rad_3}) {
        groupLayout->addWidget(r);
        // toggled fires for the button switched off as well as the one switched on; only the one
        // switched on refreshes the account fields, so each change refreshes them once.
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) rad_3Click(); });
    }

    labDb = new QLabel(QStringLiteral("数据库名："), this);
    labDb->setObjectName(QStringLiteral("labDb"));
    edtDB = new QLineEdit(this);
    edtDB->setObjectName(QStringLiteral("edtDB"));
    edtServerName = new QLineEdit(this);
    edtServerName->setObjectName(QStringLiteral("edtServerName"));
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPass = new QLineEdit(this);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setEchoMode(QLineEdit::Password);
    edtTimeOut = new QSpinBox(this);
    edtTimeOut->setObjectName(QStringLiteral("edtTimeOut"));
    edtTimeOut->setRange(10, 120);
    edtTimeOut->setSingleStep(1);
    // 20 is only the value shown before FormShow loads the file.
    edtTimeOut->setValue(20);
    edtTimeOut->setSuffix(QStringLiteral(" 秒"));
    edtTimeOut->findChild<QLineEdit *>()->setReadOnly(true);   // arrows only

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("请选择数据库类型"), cmbDBType);
    form->addRow(group);
    form->addRow(labDb, edtDB);
    form->addRow(QStringLiteral("服务器名："), edtServerName);
    form->addRow(QStringLiteral("登录账户："), edtUser);
    form->addRow(QStringLiteral("用户密码："), edtPass);
    form->addRow(QStringLiteral("连接超时："), edtTimeOut);

    btnLinkTest = new QPushButton(QStringLiteral("连接测试"), this);
    btnLinkTest->setObjectName(QStringLiteral("btnLinkTest"));
    btnSave = new QPushButton(QStringLiteral("确定"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnLinkTest, btnSave, btnCancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLinkTest);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    new EnterAsTab(this, EnterAsTab::Mode::Dialog);

    connect(cmbDBType, &QComboBox::activated, this, [this] { cmbDBTypeClick(); });
    connect(btnSave, &QPushButton::clicked, this, &TFrmDBLinkSet::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLinkTest, &QPushButton::clicked, this, &TFrmDBLinkSet::btnLinkTestClick);
}

void TFrmDBLinkSet::showEvent(QShowEvent *event)
{
    // Loading on every show discards any unsaved edits from an earlier showing.
    FormShow();
    QDialog::showEvent(event);
    // Centred on the screen: at start-up its owner, the main window, is not shown yet.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmDBLinkSet::FormShow()
{
    const DbConfig c = DbConfig::read(ProgramFile(QStringLiteral("DbConfig.ini")));
    // The type is compared in upper case, so any spelling of Access selects Access; every other
    // type, Oracle included, shows as SQLServer.
    const QString type = c.dataBaseType.toUpper();
    // Setting the combo here leaves the other controls as they are.
    cmbDBType->setCurrentText(type == QLatin1String("ACCESS") ? QStringLiteral("Access") : QStringLiteral("SQLServer"));
    // Kinds 1 and 3 pick their own buttons, and any other text, empty included, checks rad_2.
    // rad_3Click then sets the account fields explicitly, because a setChecked that changes
    // nothing emits no toggled.
    if (c.connDbType == QLatin1String("1"))
        rad_1->setChecked(true);
    else if (c.connDbType == QLatin1String("3"))
        rad_3->setChecked(true);
    else
        rad_2->setChecked(true);
    rad_3Click();
    edtDB->setText(c.dataBaseName);
    edtServerName->setText(c.dataSource);
    edtUser->setText(c.userId);
    edtPass->setText(c.password);
    // A stored 300 shows as 120, and text that is not an integer shows as 30.
    edtTimeOut->setValue(StrToIntDef(c.connTimeOut, 30));   // the box keeps it within 10 to 120
}

void TFrmDBLinkSet::cmbDBTypeClick()
{
    const QString type = cmbDBType->currentText();
    // Access disables the first two kinds and the server name and relabels the database field as a
    // path; rad_3 stays usable.
    if (type == QLatin1String("Access")) {
        rad_1->setEnabled(false);
        rad_2->setEnabled(false);
        edtServerName->setEnabled(false);
        labDb->setText(QStringLiteral("数据库路径："));
    } else if (type == QLatin1String("SQLServer")) {
        rad_1->setEnabled(true);
        rad_2->setEnabled(true);
        edtServerName->setEnabled(true);
        labDb->setText(QStringLiteral("数据库名："));
    } else {
        // Any other type, such as Oracle, is refused. The combo goes back to SQLServer and the
        // call repeats once, which then ends in the SQLServer branch.
        UiServices::prompter().info(QStringLiteral("当前系统暂时不支持此数据库类型！"));
        cmbDBType->setCurrentText(QStringLiteral("SQLServer"));
        cmbDBTypeClick();
    }
}

void TFrmDBLinkSet::rad_3Click()
{
    // Kind 3 logs in without an account, so user and password are disabled then, and also when no
    // kind is checked.
    const bool login = rad_1->isChecked() || rad_2->isChecked();
    edtUser->setEnabled(login);
    edtPass->setEnabled(login);
}

QString TFrmDBLinkSet::selectedKind(const QString &none) const
{
    if (rad_1->isChecked())
        return QStringLiteral("1");
    if (rad_2->isChecked())
        return QStringLiteral("2");
    if (rad_3->isChecked())
        return QStringLiteral("3");
    // Save passes "2", so the file always gets a kind. The link test passes an empty text, which
    // BuildConnStr treats as kind 1.
    return none;
}

void TFrmDBLinkSet::btnSaveClick()
{
    DbConfig c;
    c.dataBaseType = cmbDBType->currentText();
    c.connDbType = selectedKind(QStringLiteral("2"));
    c.connTimeOut = QString::number(edtTimeOut->value());
    c.dataBaseName = edtDB->text();
    c.userId = edtUser->text();
    c.password = edtPass->text();
    c.dataSource = edtServerName->text();
    // Checked before anything is written: the file keeps its old settings until all new ones fit.
    if (const QString field = c.unstorableField(); !field.isEmpty()) {
        UiServices::prompter().info(QStringLiteral("“%1”中有无法保存的字符，请修改后再保存！").arg(field));
        return;
    }
    // Text that cannot be stored was already refused above, so a false here means the file itself
    // could not be written.
    if (!c.write(ProgramFile(QStringLiteral("DbConfig.ini")))) {
        UiServices::prompter().info(QStringLiteral("无法保存服务器配置文件DbConfig.ini！"));
        return;
    }
    // Accepting lets the loop in ConnectServerDb read the saved file and try again.
    accept();
}

void TFrmDBLinkSet::btnLinkTestClick()
{
    // The database type keeps its default here, since OpenServerDb does not use it. With no
    // confirmCreate, kind 3 with a missing database fails with a message instead of being created.
    DbConfig c;
    c.connDbType = selectedKind(QString());
    c.connTimeOut = QString::number(edtTimeOut->value());
    c.dataBaseName = edtDB->text();
    c.userId = edtUser->text();
    c.password = edtPass->text();
    c.dataSource = edtServerName->text();
    try {
        // A connection of the dialog's own; the program's connection is not touched.
        auto probe = OpenServerDb(c);
        // The probe connection is closed before the message appears.
        probe.reset();
        UiServices::prompter().info(QStringLiteral("连接成功！"));
    } catch (const DbError &e) {
        UiServices::prompter().info(QStringLiteral("连接失败,请更改连接参数后重试！\n") + FailureText(e));
    }
}
