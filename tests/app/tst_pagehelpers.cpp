/*
 * Tests the page helpers by driving them with synthetic key, clipboard, input-method and drag
 * events, then comparing the resulting text, selection or enabled state with tables. Each `_data`
 * slot fills rows that the slot of the same name reads with QFETCH, one run per row. Most rows
 * configure a `CKvEdit` by writing `m_nFilterMode` directly before any input, so the mode is in
 * force for every event. Key sequences either go through the local `Type`, which sends bare text
 * events, or through `xkeys::Play` and `xkeys::TypeChar`, which replay the texts an X server
 * gives.
 */
#include "XKeys.h"
#include "app/KvEdit.h"
#include "app/PageHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Types each character as a key press with that text; '\b' is Backspace.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // Ordinary characters get `Key_unknown`, so the edit can only judge them by the event
        // text; Backspace alone gets a real key code, which is what lets the "12\b3" row delete a
        // character.
        const int key = c == QLatin1Char('\b') ? int(Qt::Key_Backspace) : int(Qt::Key_unknown);
        // Press and release are delivered synchronously with `sendEvent`, so the widget needs
        // neither focus nor a shown window.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace

// Every private slot is a test run by QTest; a slot ending in `_data` supplies the rows for the
// slot with the same name.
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
    void editingKeys_data();
    void editingKeys();
    void digitsOfOtherScripts_data();
    void digitsOfOtherScripts();
    void rowTextsFollowTheirControls();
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
    // Item 3 stores the unsigned 0xFFFFFFFF; matching it with -1 shows the stored data is compared
    // as a signed int.
    QTest::newRow("unsigned data read as signed") << -1 << 3;
    // No item holds 7, so the first item is selected and its index 0 returned.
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
    // No row expects index 2, so each row proves the call moved the selection.
    combo.setCurrentIndex(2);
    QCOMPARE(SelectComboByData(&combo, value), index);
    QCOMPARE(combo.currentIndex(), index);
}

void TestPageHelpers::selectComboByDataOnEmptyList()
{
    QComboBox combo;
    // On an empty combo the call still returns 0 while nothing becomes current, and `ComboData`
    // then yields 0.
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
    QTest::newRow("1 ASCII digits only") << 1 << "1٢#３*" << "1#*";
    // Space, ';', ',' and '+' are dropped, while the non-ASCII letter survives next to letters,
    // digits and "_-./:".
    QTest::newRow("2 names and paths") << 2 << "aZ9_-./: ;é,+" << "aZ9_-./:é";
    QTest::newRow("3 digits only") << 3 << "1a2+ -3٣" << "123";
    // The backspace removes the '2' typed before it, so "12\b3" leaves "13".
    QTest::newRow("3 backspace") << 3 << "12\b3" << "13";
    QTest::newRow("4 digits and plus") << 4 << "+1 2-3" << "+123";
    QTest::newRow("5 like 2 without slash") << 5 << "a/b.c:d_e-f" << "ab.c:d_e-f";
    QTest::newRow("6 letters and digits") << 6 << "aé1_- ж" << "aé1ж";
    // The space and 'é' are rejected, '!' is accepted and then erased by the backspace, and 'x'
    // follows: "abc~x".
    QTest::newRow("7 printable ASCII") << 7 << "ab c~é!\bx" << "abc~x";
    QTest::newRow("8 all but space") << 8 << "a bé! " << "abé!";
    // A mode with no rule of its own passes everything, as mode 0 does.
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
    QTest::newRow("3: shortcuts work, paste filtered") << 3 << "956" << "95656" << true;
    QTest::newRow("7: shortcuts work, paste filtered") << 7 << "95a6" << "95a65a6" << true;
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

    // A known sentinel lets the check detect whether Ctrl+C wrote to the clipboard at all.
    clipboard->setText(QStringLiteral("untouched"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text() != QStringLiteral("untouched"), ctrlCCopies);
}

void TestPageHelpers::editingKeys_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keys");  // played with the texts an X server gives (XKeys.h)
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("1 Delete") << 1 << "Home Del" << "50";
    QTest::newRow("1 Backspace") << 1 << "End BS" << "95";
    QTest::newRow("1 Ctrl+A, typing") << 1 << "^A 1500" << "1500";
    QTest::newRow("2 Delete") << 2 << "Home Del" << "50";
    QTest::newRow("2 Backspace") << 2 << "End BS" << "95";
    QTest::newRow("2 Ctrl+A, typing") << 2 << "^A 1500" << "1500";
    QTest::newRow("3 Delete") << 3 << "Home Del" << "50";
    QTest::newRow("3 Backspace") << 3 << "End BS" << "95";
    QTest::newRow("3 Ctrl+A, typing") << 3 << "^A 1500" << "1500";
    QTest::newRow("4 Delete") << 4 << "Home Del" << "50";
    QTest::newRow("4 Backspace") << 4 << "End BS" << "95";
    QTest::newRow("4 Ctrl+A, typing") << 4 << "^A 1500" << "1500";
    QTest::newRow("5 Delete") << 5 << "Home Del" << "50";
    QTest::newRow("5 Backspace") << 5 << "End BS" << "95";
    QTest::newRow("5 Ctrl+A, typing") << 5 << "^A 1500" << "1500";
    QTest::newRow("6 Delete") << 6 << "Home Del" << "50";
    QTest::newRow("6 Backspace") << 6 << "End BS" << "95";
    QTest::newRow("6 Ctrl+A, typing") << 6 << "^A 1500" << "1500";
    QTest::newRow("7 Delete") << 7 << "Home Del" << "50";
    QTest::newRow("7 Backspace") << 7 << "End BS" << "95";
    QTest::newRow("7 Ctrl+A, typing") << 7 << "^A 1500" << "1500";
    QTest::newRow("8 Delete") << 8 << "Home Del" << "50";
    QTest::newRow("8 Backspace") << 8 << "End BS" << "95";
    QTest::newRow("8 Ctrl+A, typing") << 8 << "^A 1500" << "1500";
    QTest::newRow("3 Ctrl+A, Delete") << 3 << "^A Del" << "";
    // After "50" the typed 1 and 2 go in front, making "1250"; the 3 is refused because the text
    // has reached the limit of 4.
    QTest::newRow("3 Delete, typing stops at the limit") << 3 << "Home Del 123" << "1250";
    // Home Right 7 gives "9750"; End Left puts the cursor before the 0, so BS deletes the 5,
    // leaving "970".
    QTest::newRow("3 arrows, Home and End") << 3 << "Home Right 7 End Left BS" << "970";
    QTest::newRow("3 Shift+Home selects") << 3 << "End Left S-Home 4" << "40";
    // The two undos step back over the typed 1 and then over the cut, restoring "950".
    QTest::newRow("3 Ctrl+X cuts, Ctrl+Z undoes") << 3 << "^A ^X 1 ^Z ^Z" << "950";
    QTest::newRow("3 Ctrl+C, Ctrl+V") << 3 << "^A ^C Del ^V" << "950";
    QTest::newRow("7 Ctrl+X, Shift+Insert") << 7 << "^A ^X S-Ins" << "950";
    // Mode 7 rejects the space but accepts 'a'; the next row shows mode 3 rejecting both.
    QTest::newRow("7 blank and letters") << 7 << "End Space a" << "950a";
    QTest::newRow("3 blank and letters") << 3 << "End Space a" << "950";
    // clang-format on
}

// The editing keys of a line edit work in every mode; only printable text that would be inserted is judged.
void TestPageHelpers::editingKeys()
{
    QFETCH(int, mode);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    // Clearing first makes the paste rows depend only on what the row itself copied or cut.
    QApplication::clipboard()->clear();
    CKvEdit edit;
    edit.m_nFilterMode = mode;
    // The limit of 4 is what the "typing stops at the limit" row runs into.
    edit.SetLimitText(4);
    edit.setText(QStringLiteral("950"));
    xkeys::Play(&edit, keys);
    QCOMPARE(edit.text(), shown);
}

void TestPageHelpers::digitsOfOtherScripts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("way");  // 0 typed, 1 pasted with Shift+Insert, 2 committed by an input method, 3 dropped
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("1 typed") << 1 << 0 << "24#";
    QTest::newRow("1 pasted") << 1 << 1 << "24#";
    QTest::newRow("1 input method") << 1 << 2 << "24#";
    QTest::newRow("3 typed") << 3 << 0 << "24";
    QTest::newRow("3 pasted") << 3 << 1 << "24";
    QTest::newRow("3 input method") << 3 << 2 << "24";
    QTest::newRow("3 dropped") << 3 << 3 << "24";
    QTest::newRow("4 typed") << 4 << 0 << "24";
    QTest::newRow("4 pasted") << 4 << 1 << "24";
    // clang-format on
}

// Full-width, Arabic-Indic and Devanagari digits, a superscript and a fraction are no digits of a number.
void TestPageHelpers::digitsOfOtherScripts()
{
    QFETCH(int, mode);
    QFETCH(int, way);
    QFETCH(QString, shown);
    const QString text = QStringLiteral("１2٣4²½#५");
    CKvEdit edit;
    edit.m_nFilterMode = mode;
    switch (way) {
    case 0:
        for (QChar c : text)
            xkeys::TypeChar(&edit, c);
        break;
    case 1:
        QApplication::clipboard()->setText(text);
        xkeys::Play(&edit, QStringLiteral("S-Ins"));
        break;
    case 2: {
        // Only a commit string is set, so the whole text arrives at once with no preedit.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&edit, &commit);
        break;
    }
    default: {
        QMimeData data;
        data.setText(text);
        // The drop follows a drag-enter carrying the same data at the same point, as a real drag
        // would.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &drop);
    }
    }
    QCOMPARE(edit.text(), shown);
}

// The texts of a row built by the shared helpers are drawn dimmed exactly while the row's controls are disabled.
void TestPageHelpers::rowTextsFollowTheirControls()
{
    QWidget window;
    auto* page = new QWidget(&window);
    auto* grid = new QGridLayout(page);
    auto* voltLabel = new QLabel(QStringLiteral("Voltage"), page);
    auto* volt = new CKvEdit(page);
    // `AddEditRow` returns the unit label it creates, which is then tracked like the row's other
    // texts.
    QLabel* voltUnit = AddEditRow(grid, 0, voltLabel, volt, QStringLiteral("mV"), 5);
    auto* delayLabel = new QLabel(QStringLiteral("Delay"), page);
    auto* hours = new QComboBox(page);
    auto* colon = new QLabel(QStringLiteral(":"), page);
    auto* minutes = new QComboBox(page);
    // The colon label passed among the controls is tracked as one of the row's texts.
    AddRow(grid, 1, delayLabel, {hours, colon, minutes});
    auto* offsetLabel = new QLabel(QStringLiteral("Offset"), page);
    auto* display = new QLineEdit(QStringLiteral("7"), page);
    display->setReadOnly(true);
    display->setEnabled(false);
    // This display is disabled from the start, yet the offset label stays enabled in every check,
    // so such a read-only display does not switch its row's texts off.
    AddRow(grid, 2, offsetLabel, {display});
    auto* check = new QCheckBox(QStringLiteral("Use"), page);
    auto* list = new QComboBox(page);
    AddRow(grid, 3, check, {list});
    auto states = [&] {
        QList<bool> enabled;
        for (QWidget* w : QList<QWidget*>{voltLabel, voltUnit, delayLabel, colon, offsetLabel, check})
            enabled << w->isEnabled();
        return enabled;
    };
    QCOMPARE(states(), (QList<bool>{true, true, true, true, true, true}));

    volt->setEnabled(false);
    hours->setEnabled(false);  // the minutes keep the row on
    list->setEnabled(false);   // a check heading a row is a control of its own
    // The voltage label and unit dim with their edit; the delay row stays on because the minutes
    // are still enabled, and the check stays on although its list is off.
    QCOMPARE(states(), (QList<bool>{false, false, true, true, true, true}));
    minutes->setEnabled(false);
    // With both combos off the delay label and the colon dim too.
    QCOMPARE(states(), (QList<bool>{false, false, false, false, true, true}));

    // The whole page off and on again: each text is back to its row's state.
    page->setEnabled(false);
    QCOMPARE(states(), (QList<bool>{false, false, false, false, false, false}));
    page->setEnabled(true);
    // Re-enabling the page restores each text to what its row's controls imply, not simply to
    // enabled.
    QCOMPARE(states(), (QList<bool>{false, false, false, false, true, true}));
    volt->setEnabled(true);
    minutes->setEnabled(true);
    QCOMPARE(states(), (QList<bool>{true, true, true, true, true, true}));
}

void TestPageHelpers::programTextIsNotFiltered()
{
    CKvEdit edit;
    edit.m_nFilterMode = 3;
    // Text set by the program bypasses the filter; typed, mode 3 would reject the letters and the
    // space.
    edit.setText(QStringLiteral("abc 12"));
    QCOMPARE(edit.text(), QStringLiteral("abc 12"));
}

void TestPageHelpers::modeZeroReportsEnter()
{
    QDialog dlg;
    auto* edit = new CKvEdit(&dlg);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setDefault(true);
    // `returnReported` is the edit's own signal, counted separately from the default button's
    // clicks.
    QSignalSpy reported(edit, &CKvEdit::returnReported);
    QSignalSpy pressed(ok, &QPushButton::clicked);
    dlg.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(pressed.count(), 1);  // the key then goes on to the dialog

    edit->m_nFilterMode = 3;
    QTest::keyClick(edit, Qt::Key_Return);
    // In mode 3 Return is no longer reported, so the count stays at 1.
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
    // The filter is installed on the page only after its children exist.
    if (filtered)
        InstallPageKeyFilter(page);
    QSignalSpy pressed(save, &QPushButton::clicked);
    QSignalSpy rejected(&dlg, &QDialog::rejected);
    dlg.show();
    // Waiting for exposure makes focus changes and key delivery take effect before keys are sent.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Both a line edit and a combo in the page receive the key, and any single one getting through
    // counts as reaching.
    for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
    }
    // Escape is measured by the dialog's `rejected` signal, Enter by clicks on the default Save
    // button.
    const int reached = key == Qt::Key_Escape ? int(rejected.count()) : int(pressed.count());
    QCOMPARE(reached > 0, reaches);
}

// The macro defines `main`, which creates the application object and runs every slot; the data
// functions defined after it are still found by name.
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
    // The fixed form stops at the 'e', giving 1.5, while the exponent form reads 1.5×10² = 150.
    QTest::newRow("exponent") << "1.5e2" << 1.5 << 150.0;
    // An exponent marker and sign with no digits after them are ignored, leaving 2.
    QTest::newRow("exponent without digits") << "2e+" << 2.0 << 2.0;
    // The fixed form reads just the 1; with the exponent the value is out of a double's range and
    // the result is 0.
    QTest::newRow("beyond a double") << "1e400" << 1.0 << 0.0;
    QTest::newRow("no number") << "km" << 0.0 << 0.0;
    // A dot without any digit is no number and gives 0, as does text with no number at all.
    QTest::newRow("lone dot") << "." << 0.0 << 0.0;
    QTest::newRow("not ASCII digits") << QString::fromUtf8("\xd9\xa3") << 0.0 << 0.0;
    // clang-format on
}

void TestPageHelpers::leadingDecimal()
{
    QFETCH(QString, text);
    QFETCH(double, fixed);
    QFETCH(double, withExponent);
    // Called without a form, the function reads the number without an exponent.
    QCOMPARE(LeadingDecimal(text), fixed);
    QCOMPARE(LeadingDecimal(text, DecimalForm::WithExponent), withExponent);
}

#include "tst_pagehelpers.moc"
