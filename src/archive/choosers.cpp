#include "choosers.h"

#include "choose_dept_form.h"
#include "choose_dept_staffer_form.h"
#include "data_set.h"
#include "program_globals.h"

#include <QPointer>

namespace {

QPointer<TChooseDeptForm> g_deptChooser;
QPointer<TChooseDeptStafferForm> g_stafferChooser;
// The operator the choosers were made for: another one sees other departments.
QString g_madeFor;

QString currentOperator()
{
    return OperatorId + QLatin1Char('\n') + OperatorDeptLvCode;
}

// Drops choosers made for another operator than the one logged in now.
void checkOperator()
{
    if (g_madeFor != currentOperator()) {
        InvalidateChoosers();
        g_madeFor = currentOperator();
    }
}

bool hasCurrentRow(const DataSet &set)
{
    return set.isOpen() && !set.isEmpty() && set.bookmark() >= 0;
}

} // namespace

TChooseDeptForm &ChooseDeptForm()
{
    checkOperator();
    if (!g_deptChooser)
        g_deptChooser = new TChooseDeptForm;
    return *g_deptChooser;
}

TChooseDeptStafferForm &ChooseDeptStafferForm()
{
    checkOperator();
    if (!g_stafferChooser)
        g_stafferChooser = new TChooseDeptStafferForm;
    return *g_stafferChooser;
}

std::optional<ChosenDept> ChooseDept()
{
    TChooseDeptForm &form = ChooseDeptForm();
    form.Confirmed = 0;
    form.exec();
    const DataSet &depts = *form.DeptADOQuery;
    if (form.Confirmed != 1 || !hasCurrentRow(depts))
        return std::nullopt;
    return ChosenDept{depts.value(QStringLiteral("Id")).toString(), depts.value(QStringLiteral("LvCode")).toString()};
}

std::optional<ChosenStaffer> ChooseStaffer()
{
    TChooseDeptStafferForm &form = ChooseDeptStafferForm();
    form.Confirmed = 0;
    form.exec();
    const DataSet &staff = *form.StafferADOQuery;
    if (form.Confirmed != 1 || !hasCurrentRow(staff))
        return std::nullopt;
    return ChosenStaffer{staff.value(QStringLiteral("id")).toString(),
                         staff.value(QStringLiteral("DeptLvCode")).toString()};
}

void InvalidateChoosers()
{
    // Never while one is shown: both are modal, so the callers of this cannot run meanwhile.
    delete g_deptChooser.data();
    delete g_stafferChooser.data();
}
