#pragma once

#include "staffer_columns.h"

#include <QList>
#include <QString>
#include <QStringList>

// The eleven kinds of a staff member's sub-records (work history ... physical examinations),
// one row each: the tab, the table, how its list is read and which columns its grid shows.
// The staff archive window and its query twin build their eleven tabs from this table.

// One grid column of a sub-record list; the caption is the dictionary's.
struct SubRecordColumn {
    QString field;
    QStringList suggestions;   // offered in an editable drop-down; empty: a plain cell
    bool department = false;   // a department name chosen from all departments (transfers)
};

struct SubRecordKind {
    QString tab;               // "工作经历"
    QString name;              // "GZJL": the components are GZJLADOQuery, GZJLDBGridEh ...
    QString table;             // "H_GZJL"
    QString orderBy;           // "KSRQ"; empty: the table's own order
    QString buttonPrefix;      // the add and delete buttons are <prefix>AppBtn, <prefix>DelBtn
    QList<SubRecordColumn> columns;
    // The fields the maintenance window's list holds when not every column of the table
    // (transfers); empty: all. The query twin reads every column.
    QStringList boundFields;
    // The query twin's columns where they differ; empty: the same as `columns`.
    QList<SubRecordColumn> queryColumns;
    // How many of the query twin's first columns sort on a title click.
    int queryTitleButtons = 5;

    QString sql() const;       // "Select * from H_GZJL order by KSRQ"
    // The query twin reads one staff member's rows: "... where StafferId=:StafferId order by KSRQ".
    QString stafferSql() const;
    const QList<SubRecordColumn> &columnsFor(ArchiveVariant variant) const;
};

// The eleven kinds in the order of the tabs.
const QList<SubRecordKind> &SubRecordKinds();
// Index of the transfer kind (调动记录) in SubRecordKinds().
int TransferKindIndex();
