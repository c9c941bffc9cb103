// A small staff list with a department lookup, shared by the grid tests.
#pragma once

#include "data_set.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>

// Two in-memory datasets rebuilt for each test; staff looks department names up in depts, and
// depts is declared first so it is built before and destroyed after the dataset that points at it.
struct StaffFixture {
    DataSet depts;
    DataSet staff;

    StaffFixture()
    {
        depts.addField(QStringLiteral("Id"), QMetaType::Int);
        depts.addField(QStringLiteral("LvCode"), QMetaType::QString, 20).setLabel(QStringLiteral("部门编号"));
        depts.addField(QStringLiteral("Name"), QMetaType::QString, 50).setLabel(QStringLiteral("部门名称"));
        depts.openInMemory();
        // Two departments share the name 办公室 (ids 3 and 4), so a lookup editor can be checked to
        // store the key of the row chosen rather than that of the first equal name.
        const QList<QVariantList> deptRows = {
            {1, "0101", "人事部"}, {2, "0102", "财务部"}, {3, "0103", "办公室"}, {4, "0201", "办公室"}};
        for (const QVariantList &r : deptRows)
            add(depts, r);

        staff.addField(QStringLiteral("Code"), QMetaType::QString, 10).setLabel(QStringLiteral("职员编号"));
        staff.addField(QStringLiteral("Name"), QMetaType::QString, 20).setLabel(QStringLiteral("姓名"));
        staff.addField(QStringLiteral("Age"), QMetaType::Int).setLabel(QStringLiteral("年龄"));
        staff.addField(QStringLiteral("Pay"), QMetaType::Double).setLabel(QStringLiteral("工资"));
        staff.addField(QStringLiteral("CSRQ"), QMetaType::QDate).setLabel(QStringLiteral("出生日期"));
        staff.addField(QStringLiteral("KSRQ"), QMetaType::QDate).setLabel(QStringLiteral("开始日期"));
        staff.addField(QStringLiteral("FWKSRQ"), QMetaType::QDate).setLabel(QStringLiteral("服务开始日期"));
        staff.addField(QStringLiteral("DeptId"), QMetaType::Int);
        staff.addField(QStringLiteral("Photo"), QMetaType::QByteArray);
        staff.addCalculatedField(QStringLiteral("xh"), QMetaType::Int, [](const DataRow &r) { return r.recNo(); });
        staff.addLookupField(QStringLiteral("DeptName"), QStringLiteral("DeptId"), &depts, QStringLiteral("Id"),
                             QStringLiteral("Name"))
            .setLabel(QStringLiteral("部门名称"));
        staff.openInMemory();
        // Rows are loaded out of code order so tests can see view order; 002 leaves Pay and CSRQ
        // null and O'Brien carries a quote, for footer sums and filter parsing.
        const QList<QVariantList> staffRows = {
            {"003", "张三", 35, 3000.5, QDate(1989, 5, 1), QDate(2020, 1, 1), QDate(2019, 3, 1), 2},
            {"001", "李四", 28, 2500, QDate(1996, 2, 10), QDate(2021, 6, 1), QDate(2018, 1, 1), 1},
            {"004", "O'Brien", 41, 4200, QDate(1983, 11, 20), QDate(2019, 9, 1), QDate(2022, 1, 1), 1},
            {"002", "张小明", 30, QVariant(), QVariant(), QDate(2022, 3, 1), QDate(2017, 7, 1), 3}};
        for (const QVariantList &r : staffRows)
            add(staff, r);
        // Leaves the current record on 003, the first row loaded.
        staff.first();
    }

    // Fills the new record by position, so values must follow field order; fields past the list
    // (Photo, the calculated xh and the lookup) are left unset.
    static void add(DataSet &set, const QVariantList &values)
    {
        set.append();
        for (int i = 0; i < values.size(); ++i)
            set.setValue(i, values.at(i));
        set.post();
    }

    // The codes of the staff view, in view order.
    QStringList codes() const
    {
        QStringList result;
        // Column 0 is Code, the first field added to staff.
        for (int r = 0; r < staff.count(); ++r)
            result.append(staff.valueAt(r, 0).toString());
        return result;
    }
};
