// How every page of the real main window looks in its state: the texts of a row whose controls are all
// disabled are drawn dimmed too, and every push button is wide enough for its text, in English and Korean.

#include "pages/PageFixture.h"

#include "pages/event/DlgSetEvent.h"
#include "pages/general/DlgSetSystem.h"
#include "pages/general/DlgSetVXL5New.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace pagetest;

namespace {

// A settings file that turns the assistance functions, the network and the geofence on, with some of their
// rows off: the states in which a page shows enabled and disabled rows side by side.
const QByteArray kFeaturesOn = "[DEVICE]\r\nCH1_ENABLE=1\r\nPOWERTYPE=5\r\n"
                               "[RECORD]\r\nRECORDTYPE=2\r\n"
                               "[ADAS]\r\nADAS_ENABLE=1\r\nADAS_FCW_ENABLE=0\r\n"
                               "[DSM]\r\nDSM_ENABLE=1\r\nDSM_DISTRACTION_ENABLE=0\r\nDSM_AUTO_CALIBRATION=0\r\n"
                               "[EVENT]\r\nGEOFENCE_ENABLE=1\r\n"
                               "[3G/LTE]\r\nNET_3G_ENABLE=1\r\n";

// The shown texts of buttons and pages in Korean, among them the longest of the tool.
const QByteArray kKorean =
    "[ETC]\r\nABOUT=정보\r\nSETTINGS=설정\r\nOPEN=열기\r\nSAVE=저장\r\nEJECTSDCARD=SD 카드 꺼내기\r\n"
    "[FORMAT]\r\nINITSDCARD=SD 카드 초기화\r\n"
    "[SYSTEM]\r\nRETRIEVETIME=내 PC에서 시간 설정 가져오기\r\n"
    "[EVENT]\r\nMANUALDETECT=수동 감지\r\nZONESELECT=영역 선택\r\nSET=설정\r\n"
    "[RECORD]\r\nCALC=계산\r\n";

void Collect(QLayoutItem* item, QList<QWidget*>& out)
{
    if (QWidget* w = item->widget()) {
        out << w;
        return;
    }
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            Collect(layout->itemAt(i), out);
}

// The rows of every layout under `root`: a line of a grid (with the layouts nested in its cells) or a
// horizontal box.
QList<QList<QWidget*>> Rows(QWidget* root)
{
    QList<QList<QWidget*>> rows;
    QList<QLayout*> layouts;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->layout())
            layouts << w->layout();
    while (!layouts.isEmpty()) {
        QLayout* layout = layouts.takeFirst();
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            for (int r = 0; r < grid->rowCount(); ++r) {
                QList<QWidget*> row;
                for (int i = 0; i < grid->count(); ++i) {
                    int line = 0, column = 0, lines = 0, columns = 0;
                    grid->getItemPosition(i, &line, &column, &lines, &columns);
                    if (line == r)
                        Collect(grid->itemAt(i), row);
                }
                rows << row;
            }
            continue;
        }
        auto* box = qobject_cast<QBoxLayout*>(layout);
        if (box && box->direction() == QBoxLayout::LeftToRight) {
            QList<QWidget*> row;
            for (int i = 0; i < box->count(); ++i)
                if (QWidget* w = box->itemAt(i)->widget())
                    row << w;
            rows << row;
        }
        for (int i = 0; i < layout->count(); ++i)
            if (QLayout* nested = layout->itemAt(i)->layout())
                layouts << nested;
    }
    return rows;
}

QString Describe(const QList<QWidget*>& row)
{
    QStringList parts;
    for (const QWidget* w : row) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            text = button->text();
        parts << QStringLiteral("%1 '%2' %3")
                     .arg(QString::fromLatin1(w->metaObject()->className()), text,
                          w->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return parts.join(QStringLiteral(" | "));
}

// The tabs of the main window and of its tab hosts, each made current in turn.
QList<QPair<QTabWidget*, int>> AllTabs(CVarnelDlg* dlg)
{
    QList<QPair<QTabWidget*, int>> tabs;
    for (int i = 0; i < dlg->m_tab->count(); ++i) {
        tabs.append({dlg->m_tab, i});
        if (auto* host = qobject_cast<CKvTabHost*>(dlg->m_tab->widget(i)))
            for (int j = 0; j < host->m_tab->count(); ++j)
                tabs.append({host->m_tab, j});
    }
    return tabs;
}

}  // namespace

class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void disabledRowsDimTheirTexts_data();
    void disabledRowsDimTheirTexts();
    void buttonsFitTheirTexts_data();
    void buttonsFitTheirTexts();

private:
    MainWindowFixture m_fx;
};

void TestPageLayout::cleanup() { m_fx.Stop(); }

void TestPageLayout::disabledRowsDimTheirTexts_data()
{
    QTest::addColumn<int>("vender");
    QTest::addColumn<bool>("featuresOn");
    // clang-format off
    QTest::newRow("edition 0, defaults") << 0 << false;
    QTest::newRow("edition 0, features on") << 0 << true;
    QTest::newRow("edition 5, defaults") << 5 << false;
    QTest::newRow("edition 5, features on") << 5 << true;
    QTest::newRow("edition 25, features on") << 25 << true;
    // clang-format on
}

// A row whose controls are all disabled shows none of its texts (caption, unit, range) in full colour. A
// read-only edit is a display, not a control; a group box or tab is no part of a row.
void TestPageLayout::disabledRowsDimTheirTexts()
{
    QFETCH(int, vender);
    QFETCH(bool, featuresOn);
    CVarnelDlg* dlg = m_fx.Start(vender);
    QVERIFY(dlg);
    if (featuresOn)
        m_fx.Load(kFeaturesOn);
    int judged = 0;
    for (const QList<QWidget*>& row : Rows(dlg)) {
        QList<QWidget*> texts, controls;
        for (QWidget* w : row) {
            const auto* edit = qobject_cast<QLineEdit*>(w);
            if (w->isHidden() || qobject_cast<QGroupBox*>(w) || qobject_cast<QTabWidget*>(w)
                || (edit && edit->isReadOnly()))
                continue;
            (qobject_cast<QLabel*>(w) ? texts : controls) << w;
        }
        const bool rowOff = std::none_of(controls.begin(), controls.end(), [](QWidget* w) { return w->isEnabled(); });
        if (texts.isEmpty() || controls.isEmpty() || !rowOff)
            continue;
        ++judged;
        for (QWidget* text : texts)
            QVERIFY2(!text->isEnabled(), qPrintable(Describe(row)));
    }
    QVERIFY(judged > 0);
}

void TestPageLayout::buttonsFitTheirTexts_data()
{
    QTest::addColumn<QByteArray>("language");  // a language file; null: the built-in English texts
    // clang-format off
    QTest::newRow("English") << QByteArray();
    QTest::newRow("Korean") << kKorean;
    // clang-format on
}

// Every push button shown on the main window and its pages is wide enough for its text with at least half
// a line of clear space on either side, inside the frame.
void TestPageLayout::buttonsFitTheirTexts()
{
    QFETCH(QByteArray, language);
    CVarnelDlg* dlg = m_fx.Start(0, language);
    QVERIFY(dlg);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QStringList seen;
    for (const auto& [tabs, index] : AllTabs(dlg)) {
        tabs->setCurrentIndex(index);
        QCoreApplication::processEvents();
        for (QPushButton* button : dlg->findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            const QFontMetrics metrics(button->font());
            const int text = metrics.horizontalAdvance(button->text());
            const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            const QString what =
                QStringLiteral("'%1': %2 px for a text of %3 px").arg(button->text()).arg(button->width()).arg(text);
            QVERIFY2(button->width() >= text + metrics.height() + 2 * frame, qPrintable(what));
            seen << button->text();
        }
    }
    if (!language.isNull()) {
        QVERIFY(seen.contains(QStringLiteral("SD 카드 꺼내기")));
        QVERIFY(seen.contains(QStringLiteral("내 PC에서 시간 설정 가져오기")));
    }
}

QTEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
