#include "app/PageHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <algorithm>
#include <limits>

namespace {

const char kFilterProperty[] = "kvPageKeyFilter";

// One application-wide filter: a key press of Enter or Escape whose receiver lies inside a marked widget
// (within the same window) is consumed.
class PageKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w->property(kFilterProperty).toBool())
                return true;
            if (w->isWindow())
                break;
        }
        return false;
    }
};

}  // namespace

CKvPage::CKvPage(QWidget* parent) : QWidget(parent) {}

void InstallPageKeyFilter(QWidget* widget)
{
    static PageKeyFilter* filter = nullptr;
    if (!filter) {
        filter = new PageKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
    widget->setProperty(kFilterProperty, true);
}

int SelectComboByData(QComboBox* combo, int value)
{
    const int count = combo->count();
    if (count == 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (qint32(combo->itemData(i).toLongLong()) == value) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    combo->setCurrentIndex(0);
    return 0;
}

int ComboData(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : qint32(combo->currentData().toLongLong());
}

QHBoxLayout* PackedRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}
