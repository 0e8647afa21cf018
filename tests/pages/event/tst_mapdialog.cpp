/*
 * Declares a Qt Test class that has no test slots, and generates its test main function.
 */
#include <QTest>
class TestMapDialog : public QObject { Q_OBJECT };
QTEST_MAIN(TestMapDialog)
#include "tst_mapdialog.moc"
