#pragma once

#include <QDateTime>
#include <QString>

// The program-wide state every window reads: database kind, the logged-in operator, the system
// parameters read when the main window is first shown, and the texts the reports ask for.
inline bool SqlServerMode = false;          // true: the server database (PostgreSQL) per DbConfig.ini

inline QString OperatorId;
inline QString OperatorCode;
inline QString OperatorName;
inline QString OperatorPass;                // the operator's password in plain text
inline QString OperatorDeptLvCode;          // level code of the operator's department subtree
inline QDateTime LoginTime;

inline QString OrgName;                     // organisation name: status bar and report variable "dwmc"
inline QString QueryDateText;               // date-range text for report variable "cxrq"

inline int RemindOnStart = 0;               // system parameter 0
inline int SeniorityMode = 0;               // system parameter 1
inline QString VendorName;                  // system parameters 91 to 94
inline QString VendorWeb;
inline QString VendorTel;
inline QString VendorMail;

// Back to the state at program start (tests use it between cases).
void ResetProgramGlobals();
