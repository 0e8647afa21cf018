#include "pages/general/DlgSetSystemDateTime.h"

#include "app/NumberText.h"
#include "app/VarnelApp.h"
#include "platform/Environment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keys of section SYSTEM, in the order the page writes them.
constexpr IntKey kGpsTimeSync{"GPSTIMESYNC", 1};
constexpr IntKey kTimeOffset{"TIME_OFFSET", 0};
constexpr IntKey kDstEnable{"DST_ENABLE", 0};
constexpr TextKey kDstStart{"DST_START", "01.01.00.00"};
constexpr TextKey kDstEnd{"DST_END", "01.01.00.00"};

// The recorder's time zones: text and offset east of UTC in minutes.
struct Zone {
    const char* text;
    int minutes;
};
constexpr Zone kZones[] = {
    {"UTC-12:00", -720}, {"UTC-11:00", -660}, {"UTC-10:00", -600}, {"UTC-09:30", -570}, {"UTC-09:00", -540},
    {"UTC-08:00", -480}, {"UTC-07:00", -420}, {"UTC-06:00", -360}, {"UTC-05:00", -300}, {"UTC-04:30", -270},
    {"UTC-04:00", -240}, {"UTC-03:30", -210}, {"UTC-03:00", -180}, {"UTC-02:00", -120}, {"UTC-01:00", -60},
    {"UTC", 0},          {"UTC+01:00", 60},   {"UTC+02:00", 120},  {"UTC+03:00", 180},  {"UTC+03:30", 210},
    {"UTC+04:00", 240},  {"UTC+04:30", 270},  {"UTC+05:00", 300},  {"UTC+05:30", 330},  {"UTC+05:45", 345},
    {"UTC+06:00", 360},  {"UTC+06:30", 390},  {"UTC+07:00", 420},  {"UTC+08:00", 480},  {"UTC+09:00", 540},
    {"UTC+09:30", 570},  {"UTC+10:00", 600},  {"UTC+10:30", 630},  {"UTC+11:00", 660},  {"UTC+11:30", 690},
    {"UTC+12:00", 720},  {"UTC+12:45", 765},  {"UTC+13:00", 780},  {"UTC+14:00", 840},
};

// Language keys and English texts of the rule lists.
struct Item {
    const char* key;
    const char* text;
};
constexpr Item kMonths[] = {{"JAN", "Jan."}, {"FEB", "Feb."}, {"MAR", "Mar."}, {"APR", "Apr."},
                            {"MAY", "May."}, {"JUN", "Jun."}, {"JUL", "Jul."}, {"AUG", "Aug."},
                            {"SEP", "Sep."}, {"OCT", "Oct."}, {"NOV", "Nov."}, {"DEC", "Dec."}};
constexpr Item kWeeks[] = {{"1ST", "1st"}, {"2ND", "2nd"}, {"3RD", "3rd"}, {"4TH", "4th"}, {"5TH", "5th"}};
constexpr Item kWeekdays[] = {{"SUN", "Sun"}, {"MON", "Mon"}, {"TUE", "Tue"}, {"WED", "Wed"},
                              {"THU", "Thu"}, {"FRI", "Fri"}, {"SAT", "Sat"}};

// Adds `items` to both lists, with item data `first`, `first` + 1, ...
template <std::size_t N> void AddItems(QComboBox* a, QComboBox* b, const Item (&items)[N], int first)
{
    int value = first;
    for (const Item& item : items) {
        const QString text = theApp.GetLangText("SYSTEM", item.key, item.text);
        a->addItem(text, value);
        b->addItem(text, value);
        ++value;
    }
}

// Week of a rule: the occurrence of the weekday in its month, 5 for the last one.
int WeekOfMonth(const QDate& date) { return date.day() + 7 > date.daysInMonth() ? 5 : (date.day() - 1) / 7 + 1; }

// A change of a zone's offset: when it happens and the offsets before and after.
struct Change {
    QDateTime atUtc;
    int before;
    int after;
    // The wall time just before the change.
    QDateTime Local() const { return atUtc.addSecs(before); }
};

QList<Change> Changes(const QTimeZone& zone, int year)
{
    // From before the year to a year after it: a rule that spans the turn of the year ends in the next one.
    const QDateTime from(QDate(year - 1, 12, 31), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(year + 2, 1, 2), QTime(0, 0), Qt::UTC);
    QList<Change> changes;
    for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
        const int before = zone.offsetFromUtc(t.atUtc.addSecs(-1));
        if (t.offsetFromUtc != before)
            changes << Change{t.atUtc, before, t.offsetFromUtc};
    }
    return changes;
}

}  // namespace

CDlgSetSystemDateTime::CDlgSetSystemDateTime(QWidget* parent) : CKvPage(parent) {}

void CDlgSetSystemDateTime::OnInitDialog()
{
    InstallPageKeyFilter(this);
    m_btnRetrieve =
        new QPushButton(theApp.GetLangText("SYSTEM", "RETRIEVETIME", "Retrieve time settings from my PC"), this);
    m_chkTimeSync = new QCheckBox(theApp.GetLangText("SYSTEM", "TIMESYNC", "Time Sync"), this);
    m_lblTimeZone = new QLabel(theApp.GetLangText("SYSTEM", "TIMEZONE", "Time Zone"), this);
    m_cboTimeZone = new QComboBox(this);
    m_chkDst = new QCheckBox(theApp.GetLangText("SYSTEM", "DAYLIGHTSAVINGTIME", "Daylight Saving Time"), this);
    m_lblStart = new QLabel(theApp.GetLangText("SYSTEM", "START", "Start"), this);
    m_lblEnd = new QLabel(theApp.GetLangText("SYSTEM", "END", "End"), this);
    for (QComboBox** list : {&m_cboStartMonth, &m_cboStartWeek, &m_cboStartWeekday, &m_cboStartHour, &m_cboEndMonth,
                             &m_cboEndWeek, &m_cboEndWeekday, &m_cboEndHour})
        *list = new QComboBox(this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_chkTimeSync, 0, 0, 1, 2);
    AddRow(grid, 1, m_lblTimeZone, {m_cboTimeZone});
    grid->addWidget(m_chkDst, 2, 0, 1, 2);
    AddRow(grid, 3, m_lblStart, {m_cboStartMonth, m_cboStartWeek, m_cboStartWeekday, m_cboStartHour});
    AddRow(grid, 4, m_lblEnd, {m_cboEndMonth, m_cboEndWeek, m_cboEndWeekday, m_cboEndHour});
    grid->setColumnStretch(1, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(PackedRow({m_btnRetrieve}));
    page->addSpacing(6);
    page->addLayout(grid);
    page->addStretch(1);

    InitCombos();

    // User actions only: loading a file runs none of these.
    connect(m_btnRetrieve, &QPushButton::clicked, this, &CDlgSetSystemDateTime::OnBnClickedRetrieve);
    connect(m_chkDst, &QCheckBox::clicked, this, &CDlgSetSystemDateTime::OnBnClickedDst);
}

void CDlgSetSystemDateTime::InitCombos()
{
    for (const RuleRow& row : {StartRow(), EndRow()})
        for (QComboBox* list : {row.month, row.week, row.weekday, row.hour})
            list->clear();
    m_cboTimeZone->clear();

    AddItems(m_cboStartMonth, m_cboEndMonth, kMonths, 1);
    AddItems(m_cboStartWeek, m_cboEndWeek, kWeeks, 1);
    AddItems(m_cboStartWeekday, m_cboEndWeekday, kWeekdays, 0);
    const QString oclock = theApp.GetLangText("SYSTEM", "OCLOCK", "o'clock");
    for (int h = 0; h < 24; ++h) {
        const QString text = CVarnelApp::FormatString("%d %s", h, oclock);
        m_cboStartHour->addItem(text, h);
        m_cboEndHour->addItem(text, h);
    }
    for (const Zone& zone : kZones)
        m_cboTimeZone->addItem(QString::fromLatin1(zone.text), zone.minutes);
}

void CDlgSetSystemDateTime::EnableDstControls(bool enable)
{
    for (const RuleRow& row : {StartRow(), EndRow()})
        for (QComboBox* list : {row.month, row.week, row.weekday, row.hour})
            list->setEnabled(enable);
}

void CDlgSetSystemDateTime::LoadRule(const RuleRow& row, const QString& text)
{
    // Fixed places: MM.WW.DD.HH, the hour being the last two characters whatever the length.
    SelectComboByData(row.month, LeadingInt(text.mid(0, 2)));
    SelectComboByData(row.week, LeadingInt(text.mid(3, 2)));
    SelectComboByData(row.weekday, LeadingInt(text.mid(6, 2)));
    SelectComboByData(row.hour, LeadingInt(text.right(2)));
}

QString CDlgSetSystemDateTime::RuleText(const RuleRow& row)
{
    return CVarnelApp::FormatString("%02d.%02d.%02d.%02d", ComboData(row.month), ComboData(row.week),
                                    ComboData(row.weekday), ComboData(row.hour));
}

void CDlgSetSystemDateTime::LoadSettings(const QString& path)
{
    const PageSection system(QStringLiteral("SYSTEM"), path);
    system.LoadCheck(m_chkTimeSync, kGpsTimeSync);
    system.LoadCombo(m_cboTimeZone, kTimeOffset);
    system.LoadCheck(m_chkDst, kDstEnable);
    LoadRule(StartRow(), system.Text(kDstStart));
    LoadRule(EndRow(), system.Text(kDstEnd));
    EnableDstControls(m_chkDst->isChecked());
}

void CDlgSetSystemDateTime::SaveSettings(const QString& path)
{
    const PageSection system(QStringLiteral("SYSTEM"), path);
    system.SaveCheck(kGpsTimeSync, m_chkTimeSync);
    system.SaveCombo(kTimeOffset, m_cboTimeZone);
    system.SaveCheck(kDstEnable, m_chkDst);
    // A disabled row still saves what it shows.
    system.WriteText(kDstStart, RuleText(StartRow()));
    system.WriteText(kDstEnd, RuleText(EndRow()));
}

void CDlgSetSystemDateTime::SelectTransition(const RuleRow& row, const QDateTime& local)
{
    const QDate date = local.date();
    SelectComboByData(row.month, date.month());
    SelectComboByData(row.week, WeekOfMonth(date));
    SelectComboByData(row.weekday, date.dayOfWeek() % 7);  // Sunday is 0
    SelectComboByData(row.hour, local.time().hour());
}

void CDlgSetSystemDateTime::RetrieveFromPc() { RetrieveFromZone(QTimeZone::systemTimeZone(), platform::Now()); }

void CDlgSetSystemDateTime::RetrieveFromZone(const QTimeZone& zone, const QDateTime& now)
{
    // Daylight saving is what the zone's own changes in the year show: the first rise of the offset in the
    // year, and the first fall after it (in the next year when the rule spans the turn of the year). A zone
    // that only had daylight saving in the past, or changed its offset for good, has no such pair.
    const int year = now.date().year();
    const QList<Change> changes = Changes(zone, year);
    const Change* start = nullptr;
    const Change* end = nullptr;
    for (const Change& c : changes) {
        if (!start) {
            if (c.after > c.before && c.Local().date().year() == year)
                start = &c;
        } else if (c.after < start->after) {
            end = &c;
            break;
        }
    }
    const bool dst = start && end;
    const int standard = dst ? start->before : zone.standardTimeOffset(now.toUTC());
    SelectComboByData(m_cboTimeZone, standard / 60);

    m_chkDst->setChecked(dst);
    EnableDstControls(dst);
    if (!dst)
        return;
    SelectTransition(StartRow(), start->Local());
    SelectTransition(EndRow(), end->Local());
}

void CDlgSetSystemDateTime::OnBnClickedRetrieve() { RetrieveFromPc(); }

void CDlgSetSystemDateTime::OnBnClickedDst() { EnableDstControls(m_chkDst->isChecked()); }
