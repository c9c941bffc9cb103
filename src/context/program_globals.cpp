/*
 * Puts each global declared beside it back to its start value: flags and numbers to false or zero,
 * texts emptied, the login time made invalid.
 */
#include "program_globals.h"

void ResetProgramGlobals()
{
    SqlServerMode = false;
    OperatorId.clear();
    OperatorCode.clear();
    OperatorName.clear();
    OperatorPass.clear();
    OperatorDeptLvCode.clear();
    LoginTime = QDateTime();
    OrgName.clear();
    QueryDateText.clear();
    RemindOnStart = 0;
    SeniorityMode = 0;
    VendorName.clear();
    VendorWeb.clear();
    VendorTel.clear();
    VendorMail.clear();
}
