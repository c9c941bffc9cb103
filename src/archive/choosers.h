#pragma once

#include <QString>

#include <optional>

class TChooseDeptForm;
class TChooseDeptStafferForm;

// The department and staff choosers: modal dialogs over the logged-in operator's department
// subtree. One instance of each is made at its first use and kept, shared by every caller, so
// a second use opens where the first ended. A chooser made for another operator, or before
// InvalidateChoosers(), is made anew at its next use.

struct ChosenDept {
    QString id;       // H_Depart.Id
    QString lvCode;   // H_Depart.LvCode
};
// 选择部门: the department the operator confirmed with 确认; nothing after 放弃, Esc or the close
// box, or when the chooser has no department.
std::optional<ChosenDept> ChooseDept();

struct ChosenStaffer {
    QString id;           // H_Staffer.Id
    QString deptLvCode;   // H_Staffer.DeptLvCode
};
// 选择职员: the staff member the operator confirmed with 确认[F8] or Enter; nothing after
// 放弃[Esc] or the close box, or when the list shows nobody.
std::optional<ChosenStaffer> ChooseStaffer();

// The choosers' department lists are read again at their next use. The department window calls
// it after its save (a new, re-coded, moved or deleted department would otherwise hand out a
// stale Id or LvCode); the main window after every login.
void InvalidateChoosers();

// The kept instances, made on first use (tests look inside).
TChooseDeptForm &ChooseDeptForm();
TChooseDeptStafferForm &ChooseDeptStafferForm();
