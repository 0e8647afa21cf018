#pragma once
// The "Date/Time" page of the System tab: GPS time sync, the time zone and the daylight-saving rule, which
// a button can take from the computer's own time zone. Its keys live in section SYSTEM.

#include "app/PageHelpers.h"

#include <QDateTime>
#include <QTimeZone>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CDlgSetSystemDateTime : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetSystemDateTime(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;

    // Empties and fills the nine lists; nothing is selected.
    void InitCombos();
    // Enables or disables the eight rule lists together.
    void EnableDstControls(bool enable);
    // Takes the offset and the daylight-saving rule from the computer's time zone for the current year.
    void RetrieveFromPc();
    // The same from `zone`, for the year of `now` (local time).
    void RetrieveFromZone(const QTimeZone& zone, const QDateTime& now);

    QPushButton* m_btnRetrieve = nullptr;
    QCheckBox* m_chkTimeSync = nullptr;
    QLabel* m_lblTimeZone = nullptr;
    QComboBox* m_cboTimeZone = nullptr;
    QCheckBox* m_chkDst = nullptr;
    QLabel* m_lblStart = nullptr;
    QLabel* m_lblEnd = nullptr;
    // The rule rows: month, week, weekday, hour.
    QComboBox* m_cboStartMonth = nullptr;
    QComboBox* m_cboStartWeek = nullptr;
    QComboBox* m_cboStartWeekday = nullptr;
    QComboBox* m_cboStartHour = nullptr;
    QComboBox* m_cboEndMonth = nullptr;
    QComboBox* m_cboEndWeek = nullptr;
    QComboBox* m_cboEndWeekday = nullptr;
    QComboBox* m_cboEndHour = nullptr;

private:
    // One row of the rule: its four lists.
    struct RuleRow {
        QComboBox* month;
        QComboBox* week;
        QComboBox* weekday;
        QComboBox* hour;
    };
    RuleRow StartRow() const { return {m_cboStartMonth, m_cboStartWeek, m_cboStartWeekday, m_cboStartHour}; }
    RuleRow EndRow() const { return {m_cboEndMonth, m_cboEndWeek, m_cboEndWeekday, m_cboEndHour}; }

    static void LoadRule(const RuleRow& row, const QString& text);
    static QString RuleText(const RuleRow& row);
    // Selects the local wall time of a transition: its month, its week in the month (5: the last), its
    // weekday and hour.
    static void SelectTransition(const RuleRow& row, const QDateTime& local);

    void OnBnClickedRetrieve();
    void OnBnClickedDst();
};
