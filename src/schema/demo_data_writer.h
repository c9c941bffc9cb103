#pragma once

#include "database.h"
#include "table_inserter.h"

#include <QDate>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <optional>

// Writes the demonstration data of a new database: a small department tree, 40 staff members
// with sub-records in all eleven tables, and on request any number of synthetic staff members
// for benchmarks. Everything comes from fixed seeds, and every date is an offset from `today`,
// so the numbers of rows never depend on the day of creation, while birthdays, contract ends,
// probation ends and certificate expiries of a few demo staff fall in the weeks after it.
class DemoDataWriter {
public:
    // The H_ tables must exist.
    DemoDataWriter(Database &db, const QDate &today);

    // The root (level code RootDeptLvCode()) and seven departments on three levels.
    void writeDepartments();
    // The 40 demo staff members; needs the departments.
    void writeDemoStaff();
    // `count` more staff members with random names, spread over the departments that hold
    // staff; needs the departments.
    void writeSyntheticStaff(int count);

    // A staff member to make. The optional values are days from `today` that pin a date so
    // that the reminders have something to show.
    struct PersonSeed {
        QString name;
        bool male = true;
        int dept = 0;            // index into the department list
        QString post;            // 工作岗位; empty: a post typical of the department
        QString state;           // empty: 在职
        int stateIn = 0;         // leaving or retirement date of a state other than 在职
        std::optional<int> birthdayIn;
        std::optional<int> joinedIn;
        std::optional<int> regularIn;
        std::optional<int> contractEndsIn;
        std::optional<int> certificateExpiresIn;
    };

private:
    struct Department {
        QString id;
        QString lvCode;
        QString code;
        QString name;
        QString head;
        int kind = 0;            // 0 office, 1 finance, 2 engineering, 3 sales
        int nextNumber = 1;      // running number of the next staff number
    };

    struct Profile;

    void writeStaffer(const PersonSeed &seed, const QString &id);
    Profile makeProfile(const PersonSeed &seed, const QString &id);
    void writeSubRecords(const Profile &p);

    QDate day(int offset) const { return m_today.addDays(offset); }
    int below(int bound);                  // uniform 0 .. bound-1; 0 when bound < 1
    bool chance(int percent);
    QString pick(const QStringList &items);
    QString digits(int count);
    QString randomName(bool male);

    QDate m_today;
    QRandomGenerator m_rng;
    QList<Department> m_depts;
    int m_contractNumber = 0;
    int m_certificateNumber = 0;

    TableInserter m_depart;
    TableInserter m_staffer;
    TableInserter m_gzjl;
    TableInserter m_jyjl;
    TableInserter m_shgx;
    TableInserter m_htgl;
    TableInserter m_ddjl;
    TableInserter m_kpjl;
    TableInserter m_pxjl;
    TableInserter m_jcjl;
    TableInserter m_grzz;
    TableInserter m_zcpd;
    TableInserter m_tjjl;
};
