#include "app/KvEdit.h"
#include "app/PageHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Types each character as a key press with that text; '\b' is Backspace.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c == QLatin1Char('\b') ? int(Qt::Key_Backspace) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace

class TestPageHelpers : public QObject {
    Q_OBJECT
private slots:
    void leadingDecimal_data();
    void leadingDecimal();
    void selectComboByData_data();
    void selectComboByData();
    void selectComboByDataOnEmptyList();
    void filterModes_data();
    void filterModes();
    void clipboardShortcuts_data();
    void clipboardShortcuts();
    void programTextIsNotFiltered();
    void modeZeroReportsEnter();
    void pageSwallowsEnterAndEscape_data();
    void pageSwallowsEnterAndEscape();
};

void TestPageHelpers::selectComboByData_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("index");
    // clang-format off
    QTest::newRow("first of two equal") << 5 << 0;
    QTest::newRow("negative") << -3 << 1;
    QTest::newRow("unsigned data read as signed") << -1 << 3;
    QTest::newRow("missing selects first") << 7 << 0;
    QTest::newRow("largest") << 0x7fffffff << 4;
    // clang-format on
}

void TestPageHelpers::selectComboByData()
{
    QFETCH(int, value);
    QFETCH(int, index);
    QComboBox combo;
    combo.addItem(QStringLiteral("five"), 5);
    combo.addItem(QStringLiteral("minus three"), -3);
    combo.addItem(QStringLiteral("five again"), 5);
    combo.addItem(QStringLiteral("all bits"), QVariant(uint(0xFFFFFFFFu)));
    combo.addItem(QStringLiteral("max"), 0x7fffffff);
    combo.setCurrentIndex(2);
    QCOMPARE(SelectComboByData(&combo, value), index);
    QCOMPARE(combo.currentIndex(), index);
}

void TestPageHelpers::selectComboByDataOnEmptyList()
{
    QComboBox combo;
    QCOMPARE(SelectComboByData(&combo, 1), 0);
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(ComboData(&combo), 0);
}

void TestPageHelpers::filterModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("0 everything") << 0 << "a b+-" << "a b+-";
    QTest::newRow("1 digits # *") << 1 << "12#*a b-+" << "12#*";
    QTest::newRow("2 names and paths") << 2 << "aZ9_-./: ;é,+" << "aZ9_-./:é";
    QTest::newRow("3 digits only") << 3 << "1a2+ -3٣" << "123٣";
    QTest::newRow("3 backspace") << 3 << "12\b3" << "13";
    QTest::newRow("4 digits and plus") << 4 << "+1 2-3" << "+123";
    QTest::newRow("5 like 2 without slash") << 5 << "a/b.c:d_e-f" << "ab.c:d_e-f";
    QTest::newRow("6 letters and digits") << 6 << "aé1_- ж" << "aé1ж";
    QTest::newRow("7 printable ASCII") << 7 << "ab c~é!\bx" << "abc~x";
    QTest::newRow("8 all but space") << 8 << "a bé! " << "abé!";
    QTest::newRow("9 unknown mode") << 9 << "a b" << "a b";
    // clang-format on
}

void TestPageHelpers::filterModes()
{
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    CKvEdit edit;
    edit.m_nFilterMode = mode;
    Type(&edit, typed);
    QCOMPARE(edit.text(), shown);
}

void TestPageHelpers::clipboardShortcuts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("afterCtrlV");
    QTest::addColumn<QString>("afterShiftInsert");
    QTest::addColumn<bool>("ctrlCCopies");
    // clang-format off
    QTest::newRow("3: shortcuts swallowed, paste filtered") << 3 << "9" << "956" << false;
    QTest::newRow("7: shortcuts swallowed") << 7 << "9" << "95a6" << false;
    QTest::newRow("8: shortcuts work, paste filtered") << 8 << "95a6" << "95a65a6" << true;
    QTest::newRow("0: unfiltered") << 0 << "95 a6" << "95 a65 a6" << true;
    // clang-format on
}

void TestPageHelpers::clipboardShortcuts()
{
    QFETCH(int, mode);
    QFETCH(QString, afterCtrlV);
    QFETCH(QString, afterShiftInsert);
    QFETCH(bool, ctrlCCopies);
    CKvEdit edit;
    edit.m_nFilterMode = mode;
    edit.setText(QStringLiteral("9"));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("5 a6"));

    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.text(), afterCtrlV);
    QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(edit.text(), afterShiftInsert);

    clipboard->setText(QStringLiteral("untouched"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text() != QStringLiteral("untouched"), ctrlCCopies);
}

void TestPageHelpers::programTextIsNotFiltered()
{
    CKvEdit edit;
    edit.m_nFilterMode = 3;
    edit.setText(QStringLiteral("abc 12"));
    QCOMPARE(edit.text(), QStringLiteral("abc 12"));
}

void TestPageHelpers::modeZeroReportsEnter()
{
    QDialog dlg;
    auto* edit = new CKvEdit(&dlg);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setDefault(true);
    QSignalSpy reported(edit, &CKvEdit::returnReported);
    QSignalSpy pressed(ok, &QPushButton::clicked);
    dlg.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(pressed.count(), 1);  // the key then goes on to the dialog

    edit->m_nFilterMode = 3;
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(reported.count(), 1);
}

void TestPageHelpers::pageSwallowsEnterAndEscape_data()
{
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("reaches");
    // clang-format off
    QTest::newRow("Enter in a page") << true << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter in a page") << true << int(Qt::Key_Enter) << false;
    QTest::newRow("Escape in a page") << true << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter outside pages") << false << int(Qt::Key_Return) << true;
    QTest::newRow("Escape outside pages") << false << int(Qt::Key_Escape) << true;
    // clang-format on
}

void TestPageHelpers::pageSwallowsEnterAndEscape()
{
    QFETCH(bool, filtered);
    QFETCH(int, key);
    QFETCH(bool, reaches);
    QDialog dlg;
    auto* page = new CKvPage(&dlg);
    auto* edit = new QLineEdit(page);
    auto* combo = new QComboBox(page);
    combo->addItem(QStringLiteral("x"));
    auto* save = new QPushButton(QStringLiteral("Save"), &dlg);
    save->setDefault(true);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(page);
    layout->addWidget(save);
    if (filtered)
        InstallPageKeyFilter(page);
    QSignalSpy pressed(save, &QPushButton::clicked);
    QSignalSpy rejected(&dlg, &QDialog::rejected);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
    }
    const int reached = key == Qt::Key_Escape ? int(rejected.count()) : int(pressed.count());
    QCOMPARE(reached > 0, reaches);
}

QTEST_MAIN(TestPageHelpers)
void TestPageHelpers::leadingDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fixed");
    QTest::addColumn<double>("withExponent");
    // clang-format off
    QTest::newRow("whole") << "30" << 30.0 << 30.0;
    QTest::newRow("fraction, trailing text") << " 30.6 mph" << 30.6 << 30.6;
    QTest::newRow("sign and bare dot") << "-.5" << -0.5 << -0.5;
    QTest::newRow("dot without fraction") << "+5." << 5.0 << 5.0;
    QTest::newRow("comma is no decimal mark") << "30,6" << 30.0 << 30.0;
    QTest::newRow("exponent") << "1.5e2" << 1.5 << 150.0;
    QTest::newRow("exponent without digits") << "2e+" << 2.0 << 2.0;
    QTest::newRow("beyond a double") << "1e400" << 1.0 << 0.0;
    QTest::newRow("no number") << "km" << 0.0 << 0.0;
    QTest::newRow("lone dot") << "." << 0.0 << 0.0;
    QTest::newRow("not ASCII digits") << QString::fromUtf8("\xd9\xa3") << 0.0 << 0.0;
    // clang-format on
}

void TestPageHelpers::leadingDecimal()
{
    QFETCH(QString, text);
    QFETCH(double, fixed);
    QFETCH(double, withExponent);
    QCOMPARE(LeadingDecimal(text), fixed);
    QCOMPARE(LeadingDecimal(text, DecimalForm::WithExponent), withExponent);
}

#include "tst_pagehelpers.moc"
