#include "app/UiSeam.h"

#include "app/VarnelApp.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace ui {
namespace {
MessageBoxHook g_msgHook;
ModalHook g_modalHook;
std::function<QString(const QString&)> g_openFileHook;
std::function<bool(const QString&)> g_startHook;
}  // namespace

namespace {

// Makes the box wide enough for its caption in a title bar (bold, as window managers mostly draw it), with
// room for the bar's icon and buttons; a message box sizes itself by its text alone.
void FitCaption(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int width = metrics.horizontalAdvance(caption) + 8 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Where a window of `owner` belongs: over the owner while it is shown, else over the splash while that is
// up, else the free area of the screen.
QRect OwnerArea(const QWidget& window, const QWidget* owner)
{
    if (owner && owner != &window && owner->isVisible())
        return owner->frameGeometry();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows)
        if (w != &window && w->windowType() == Qt::SplashScreen && w->isVisible())
            return w->frameGeometry();
    const QScreen* screen = owner ? owner->screen() : window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

// A message box sizes itself as it shows: only then can it be centred.
class CMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        CentreOverOwner(*this);
    }
};

}  // namespace

void CentreOverOwner(QWidget& window)
{
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : QApplication::activeWindow();
    const QRect area = OwnerArea(window, owner);
    if (!area.isValid())
        return;
    QRect placed(QPoint(), window.size());
    placed.moveCenter(area.center());
    // Never past the edges of the screen it lands on.
    if (const QScreen* screen = QGuiApplication::screenAt(area.center())) {
        const QRect free = screen->availableGeometry();
        placed.moveLeft(std::max(free.left(), std::min(placed.left(), free.right() + 1 - placed.width())));
        placed.moveTop(std::max(free.top(), std::min(placed.top(), free.bottom() + 1 - placed.height())));
    }
    // An explicit move: a window manager keeps a place the program asked for, not one Qt merely chose.
    window.move(placed.topLeft());
}

int MessageBox(QWidget* parent, const QString& text, const QString& caption, int buttons, int icon)
{
    if (g_msgHook)
        return g_msgHook(text, caption, buttons);

    CMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if (buttons == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        FitCaption(box, caption);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    if (buttons == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        FitCaption(box, caption);
        return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
    }
    box.setStandardButtons(QMessageBox::Ok);
    FitCaption(box, caption);
    box.exec();
    return IDOK;
}

int ToolMessage(QWidget* parent, const QString& text, int buttons, int icon)
{
    return MessageBox(parent, text, theApp.GetLangText("ETC", "TXCONFIG", "Configuration Tool"), buttons, icon);
}

int RunModal(QDialog& dialog)
{
    if (g_modalHook)
        return g_modalHook(dialog);
    return dialog.exec();
}

QString GetOpenFileName(QWidget* parent, const QString& filter)
{
    if (g_openFileHook)
        return g_openFileHook(filter);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

bool StartProgram(const QString& program)
{
    if (g_startHook)
        return g_startHook(program);
    return QProcess::startDetached(program, {});
}

void SetOpenFileHook(std::function<QString(const QString&)> hook) { g_openFileHook = std::move(hook); }
void SetStartProgramHook(std::function<bool(const QString&)> hook) { g_startHook = std::move(hook); }

void SetMessageBoxHook(MessageBoxHook hook) { g_msgHook = std::move(hook); }
void SetModalHook(ModalHook hook) { g_modalHook = std::move(hook); }

}  // namespace ui
